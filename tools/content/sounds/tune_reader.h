#pragma once
// Reads the note list of a tune (see tune.txt for the format).
#include <string>

#include "midi_writer.h"

namespace soundgen {

// False with a message naming the line when the text is not a tune.
bool ReadTune(const std::string& text, MidiTune* tune, std::string* error);

// "C4" is 60; -1 for a name that is not a note.
int NoteNumber(const std::string& name);

}  // namespace soundgen
