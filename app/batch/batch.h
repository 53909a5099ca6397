// Command-line batch mode: `lumisan --batch ...`. It runs with no display and
// loads no toolkit, so main() calls it before any application object exists.
#pragma once

// argv[0] is the program, argv[1] is "--batch". Returns the process exit code.
int RunBatch(int argc, char** argv);

// "--help", "-h" and "--version" as the program's first argument are
// answered on standard output like the batch, without a display.
bool IsInformationOption(const char* argument);
int PrintInformation(const char* option);
