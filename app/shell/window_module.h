// The window as a module of its own (lumisan-window.so), which the program
// loads only when a window is to open: the batch, --help and refused options
// start without Qt Gui, Widgets or PrintSupport. The program does not link
// the module; it looks the entry up by name (kLumisanWindowMain) and calls
// it through the type below, so declaration and definition stay in step.
#pragma once

// Runs the window until it quits and returns the program's exit status.
// *argc must outlive the call (Qt keeps a reference to it); argv is the
// program's own, unchanged.
extern "C" __attribute__((visibility("default"))) int LumisanWindowMain(int* argc, char** argv);

using LumisanWindowMainFunction = decltype(&LumisanWindowMain);
inline constexpr const char* kLumisanWindowMain = "LumisanWindowMain";
