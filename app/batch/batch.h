// Command-line batch mode: `lumisan --batch ...`. It runs with no display and
// loads no toolkit, so main() calls it before any application object exists.
#pragma once

// argv[0] is the program, argv[1] is "--batch". Returns the process exit code.
int RunBatch(int argc, char** argv);
