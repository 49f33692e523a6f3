// Analyses a folder of recorded syllables (cmn-<pinyin><tone>.mp3) into one voice file, at
// build time, so the renderer never analyses a recording while it sings.
//
//   voxlet_voice_builder FOLDER OUTPUT [--list]
//
// --list prints each syllable's parts (ms) as it goes.

#include "Mp3Decoder.h"
#include "RecordingCleaner.h"
#include "Resampler.h"
#include "SyllableAnalyser.h"
#include "VoiceFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <map>
#include <string>
#include <vector>

namespace
{
// Every recording is resampled to this rate, cleaned and analysed at it, and the file records it;
// --list converts sample counts to milliseconds with it. Sharing one rate also gives every
// syllable the same hop (5 ms rounds to 221 samples), which VoiceFile::write requires.
constexpr double voiceRate = 44100.0;

// "cmn-zhong1.mp3" is "zhong"; an interjection's underscore ("cmn-_ng2.mp3") goes.
std::string syllableOf (const std::string& file)
{
    // Drops the four-character "cmn-" prefix and ".mp3" suffix: "cmn-zhong1.mp3" (14 characters)
    // gives "zhong1", and the loop below strips the tone digit.
    auto name = file.substr (4, file.size() - 4 - 4);

    while (! name.empty() && name.back() >= '0' && name.back() <= '9')
        name.pop_back();

    // "cmn-_ng2.mp3" gives "_ng", then "ng".
    return ! name.empty() && name[0] == '_' ? name.substr (1) : name;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: voxlet_voice_builder FOLDER OUTPUT [--list]\n");
        return 2;
    }

    const std::string folder = argv[1], output = argv[2];
    // The flag is recognised only as the third argument.
    const auto list = argc > 3 && std::strcmp (argv[3], "--list") == 0;
    // Several tones of one syllable map to the same key: of "cmn-zhong1.mp3" and "cmn-zhong4.mp3"
    // the first is kept, and the map's order sets the order of syllables in the file.
    std::map<std::string, std::string> files; // by syllable, the first in name order

    if (auto* dir = opendir (folder.c_str()))
    {
        while (auto* entry = readdir (dir))
        {
            const std::string file = entry->d_name;

            // More than eight characters leaves at least one between the prefix and the suffix, so
            // syllableOf's substring length stays positive.
            if (file.size() > 8 && file.rfind ("cmn-", 0) == 0 && file.compare (file.size() - 4, 4, ".mp3") == 0)
                if (const auto name = syllableOf (file); ! name.empty() && (files.count (name) == 0 || file < files[name]))
                    files[name] = file;
        }

        closedir (dir);
    }

    // A folder that cannot be opened also ends here.
    if (files.empty())
    {
        std::fprintf (stderr, "voxlet_voice_builder: no recordings in %s\n", folder.c_str());
        return 1;
    }

    std::vector<RecordedSyllable> syllables;

    for (const auto& [name, file] : files)
    {
        std::string error;
        auto audio = Mp3Decoder::decode (folder + "/" + file, error);

        // One recording that fails to decode stops the whole build before any output is written.
        if (audio.samples.empty())
        {
            std::fprintf (stderr, "voxlet_voice_builder: %s\n", error.c_str());
            return 1;
        }

        // Resampling comes first so the cleaner and the analyser both work at the voice's rate.
        auto samples = Resampler::convert (audio.samples, audio.sampleRate, voiceRate);
        RecordingCleaner::clean (samples, voiceRate);
        syllables.push_back (SyllableAnalyser::analyse (samples, voiceRate, name));

        if (list)
        {
            const auto& s = syllables.back();
            const auto ms = [] (int count) { return (int) std::lround (1000.0 * count / voiceRate); };
            std::printf ("%-8s length %4d  vowel %4d  main %4d  coda %4d  decay %4d  consonant %4d ms\n", name.c_str(), ms (s.length), ms (s.vowelStart), ms (s.mainVowelStart), ms (s.codaStart), ms (s.decayStart), ms ((int) s.consonant.size()));
        }
    }

    const auto bytes = VoiceFile::write (syllables, voiceRate);
    // The bytes go to a sibling file that is renamed over the output only after a full write and
    // close, so an existing voice file is replaced only by a complete one.
    const auto temporary = output + ".part";
    auto* out = std::fopen (temporary.c_str(), "wb");

    // An empty buffer means write found syllables with different hops.
    if (bytes.empty() || out == nullptr || std::fwrite (bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose (out) != 0 || std::rename (temporary.c_str(), output.c_str()) != 0)
    {
        std::fprintf (stderr, "voxlet_voice_builder: cannot write %s\n", output.c_str());
        return 1;
    }

    std::printf ("voice: %zu syllables, %zu bytes\n", syllables.size(), bytes.size());
    return 0;
}
