// pellovar_soundgen <output directory> <tune file>: writes the demo's sound effects as WAV
// files and the tune as "theme.mid" into the directory.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "midi_writer.h"
#include "synth.h"
#include "tune_reader.h"
#include "wav_writer.h"

namespace {

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <output directory> <tune file>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    // An error here is ignored; a directory that could not be made shows up as a failed write
    // below.
    std::filesystem::create_directories(dir, ec);

    // Each effect is rendered as mono at kRate. The first write that fails stops the run, and the
    // files written before it stay.
    for (const soundgen::Effect& effect : soundgen::Effects()) {
        if (!WriteFile(dir / effect.file, soundgen::EncodeWav(effect.make(), soundgen::kRate, 1))) {
            std::fprintf(stderr, "cannot write %s\n", (dir / effect.file).c_str());
            return 1;
        }
    }

    // The tune is read only after every effect has been written, so a bad tune still leaves the
    // WAV files in place.
    std::ifstream in(argv[2], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    soundgen::MidiTune tune;
    std::string error;
    // A file that cannot be opened leaves `in` failed and is reported as "cannot read". Otherwise
    // the message comes from ReadTune.
    if (!in || !soundgen::ReadTune(text.str(), &tune, &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[2], in ? error.c_str() : "cannot read");
        return 1;
    }
    if (!WriteFile(dir / "theme.mid", soundgen::EncodeMidi(tune))) {
        std::fprintf(stderr, "cannot write theme.mid\n");
        return 1;
    }
    return 0;
}
