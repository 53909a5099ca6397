// Every text the command line prints of its own, in English and Japanese.
// The core's messages (questions, notices) are Japanese in both languages and
// are not here; only what the batch adds around them is.
//
// A text may hold the markers {1} to {9}, replaced by the arguments of Say in
// order of their number, so that a translation can put them where its
// grammar wants them.
#pragma once

#include "core/user_texts.h"

#include <initializer_list>
#include <string>
#include <string_view>

// The languages of the shared catalogue (core/user_texts.h).
using BatchLanguage = UserLanguage;

// The language the user's locale asks for, from the environment as gettext
// reads it: the first set of LC_ALL, LC_MESSAGES and LANG; unless that is
// the C locale, LANGUAGE's first Japanese or English entry overrides it.
// Japanese for "ja" and its variants ("ja_JP.UTF-8"), English otherwise.
BatchLanguage LanguageOfLocale();

// The language of every later Say; English until set. The batch sets it once
// from the locale; tests set it outright.
void SetBatchLanguage(BatchLanguage language);
BatchLanguage CurrentBatchLanguage();

// Keep the order of kTexts in batch_texts.cpp in step with this list.
enum class BatchText {
  // the program's own command line
  ProgramUsageHead,  // --help: before and after the table of options
  ProgramUsageTail,
  ProgramShortUsage,
  BatchUsageHead,
  BatchUsageTail,
  TryHelp,
  // refused command lines
  TakesNoValue,
  NeedsValue,
  NeedsFolder,
  NotAWholeNumber,
  UnknownMethod,
  UnknownOption,
  BatchComesFirst,
  RegistrationTakesNoInputs,
  RegistrationTakesOnly,
  OnlyWithRegistration,
  NoInputs,
  OutputAndInPlace,
  NoOutput,
  // the run cannot start
  SettingsUnreadable,
  NoPictures,
  DarkFrameMissing,
  DarkFrameNotRegular,
  DarkFrameUnreadable,
  NoModelSelected,
  NoSuchMap,
  NoneRegisteredHint,
  RegisteredHint,
  NoDarkFrame,
  DarkFrameWithoutModel,
  RegisteredDarkFrameMissing,
  RegisteredDarkFrameNotRegular,
  UnknownSelectedMethod,
  CannotMakeOutputFolder,
  ResultIsAnInput,
  // one file
  NoSuchFile,
  NotARegularFile,
  FolderUnreadable,
  ResultTaken,
  CouldNotOpen,
  NotAPicture,
  CutShort,
  CutShortFromHeader,
  MethodDidNotRun,
  SaveFailed,
  WorkerKilled,
  WorkerExited,
  WorkerVanished,
  NoWorker,
  WorkersLost,
  PhotosPerSecond,
  AnsweredYes,
  AnsweredNo,
  OutcomeProcessed,
  OutcomeProcessedHow,
  OutcomeSkipped,
  OutcomeFailed,
  // the summary
  Summary,
  SkippedList,
  FailedList,
  // registration
  DarkNoiseMissing,
  DarkNoiseNotRegular,
  DarkNoiseUnreadable,
  NoModelInExif,
  NotRegistered,
  EarlierSetKept,
  Registered,
  RegisteredSettingsNotWritten,
  // maps kept beside the executable by earlier versions
  MapsMoved,
  MapsLeft,
  // the maps lock
  MapsWaiting,
  MapsBusy,
  MapsLockRefused,
  // hot pixels found from photos
  FindDefectsTakesOnly,
  OnlyWithFindDefects,
  MergeAndReplace,
  FindUnreadable,
  FindNoModel,
  FindTooFew,
  FindGivenTwice,
  FindNotDecoded,
  FindNoGroup,
  FindGroup,
  FindMapsExist,

  Count  // not a text: the number of texts above
};

// The text in the current language with its markers replaced; a marker
// without an argument is left as it stands. The arguments are names, paths
// and texts from files, so their control characters are escaped.
std::string Say(BatchText text, std::initializer_list<std::string_view> args = {});

// text with every control character written out, so that a file name or an
// EXIF text cannot move the cursor, clear the screen or retitle the
// terminal: C0 controls and DEL as \xNN, C1 controls (U+0080 to U+009F, the
// 8-bit escapes) and the bidirectional controls (U+061C, U+200E, U+200F,
// U+202A to U+202E, U+2066 to U+2069, which make "gpj.exe" read as
// "exe.jpg") as \uNNNN. Printable text, escaped text included, comes back
// unchanged.
std::string EscapeControls(std::string_view text);
