// The catalogue of what the window and the batch both tell the user about a
// save: why the repair mode saved the usual way, and why a save was
// refused. One row per message with its text in every language, so the two
// front ends can never word the same fact differently. The window speaks
// Japanese; the batch the user's locale (batch/batch_texts.h).
//
// The texts hold no markers: each is a whole clause that a front end puts
// into its own sentence.
#pragma once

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
  // the window's sentence around a fallback reason
  FallbackTail,
  // the file on disk is no longer the one that was opened
  SourceChanged,          // the batch's line, and the reason of a refused save
  SourceChangedQuestion,  // the window's question, behind the path

  Count  // not a text
};

const char* UserTextIn(UserText text, UserLanguage language);
