// The catalogue of what the window and the batch both tell the user about a
// save: why the repair mode saved the usual way, and why a save was
// refused. One row per message with its text in every language, so the two
// front ends can never word the same fact differently. The window speaks
// Japanese; the batch the user's locale (batch/batch_texts.h).
//
// A text may hold the markers {1} to {9}, replaced by the arguments in order
// of their number (a translation puts them where its grammar wants them, or
// leaves one out).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

enum class UserLanguage { English, Japanese };

// Keep the order of kRows in user_texts.cpp in step with this list.
enum class UserText {
  // why the repair mode saved the usual way ("…ため" clauses in Japanese)
  FallbackNotJpeg,
  FallbackOtherSize,
  FallbackArithmeticCoding,
  FallbackUnsupportedCoding,
  FallbackUnsupportedColour,
  FallbackDamagedSource,
  FallbackNoOriginalPixels,
  FallbackWriteFailed,
  FallbackBitmapDestination,
  // how a save went: {1} of {2} blocks; at quality {1}; the usual way
  // because {1} (a reason above), at quality {2}
  SavedInBlocks,
  SavedInSourceCoding,
  SavedAtQuality,
  SavedUsually,
  // the file on disk is no longer the one that was opened
  SourceChanged,          // the batch's line, and the reason of a refused save
  SourceChangedQuestion,  // the window's question, behind the path

  Count  // not a text
};

const char* UserTextIn(UserText text, UserLanguage language);
// The text with its markers replaced.
std::string UserTextWith(UserText text, UserLanguage language, std::initializer_list<std::string_view> args);

// pattern with each marker {N} (N from 1 to 9) replaced by args[N - 1]; a
// marker without an argument is left as it stands.
std::string FillMarkers(std::string_view pattern, const std::string_view* args, std::size_t count);
