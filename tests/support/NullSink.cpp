/*
 * Runs a private PulseAudio server with a null sink, so that audio output can be recorded in
 * tests. The constructor points ALSA in the given home and PULSE_SERVER at the server's socket,
 * starts the server and waits until the sink is listed, setting failure otherwise. startRecording
 * and stopRecording capture the sink's monitor to a raw file through parec. The destructor kills
 * both child processes and restores PULSE_SERVER.
 */
#include "NullSink.h"

#include <cstdlib>

namespace
{
const char* const sinkName = "voxlet_test";
}

NullSink::NullSink (const juce::File& home)
{
    // Makes the ALSA default device in this home route through PulseAudio.
    home.getChildFile (".asoundrc").replaceWithText ("pcm.!default { type pulse }\nctl.!default { type pulse }\n");
    const auto socket = runtime.get().getChildFile ("native");

    // Saved so the destructor can put back any outer PULSE_SERVER.
    if (const char* old = std::getenv ("PULSE_SERVER"))
        previousServer = old;

    setenv ("PULSE_SERVER", ("unix:" + socket.getFullPathName()).toRawUTF8(), 1);

    server = std::make_unique<juce::ChildProcess>();
    const juce::StringArray command { "env",
                                      "XDG_RUNTIME_DIR=" + runtime.get().getFullPathName(),
                                      "HOME=" + home.getFullPathName(),
                                      "pulseaudio",
                                      "-n",
                                      "--daemonize=no",
                                      "--exit-idle-time=-1",
                                      "--use-pid-file=no",
                                      "--disable-shm=yes",
                                      "-L",
                                      juce::String ("module-null-sink sink_name=") + sinkName + " rate=44100",
                                      "-L",
                                      "module-native-protocol-unix auth-anonymous=1 socket=" + socket.getFullPathName() };

    if (! server->start (command, 0))
    {
        failure = "pulseaudio could not be started";
        return;
    }

    // Polls every 50 ms for up to 10 s. The server counts as ready only once the socket exists and
    // pactl, which inherits the new PULSE_SERVER, lists the sink.
    for (int waited = 0; waited < 10000; waited += 50)
    {
        juce::ChildProcess probe;

        if (socket.exists() && probe.start (juce::StringArray { "pactl", "list", "short", "sinks" }) && probe.readAllProcessOutput().contains (sinkName))
            return;

        juce::Thread::sleep (50);
    }

    failure = "pulseaudio did not offer its null sink";
}

NullSink::~NullSink()
{
    if (recorder != nullptr)
        recorder->kill();

    if (server != nullptr)
        server->kill();

    if (previousServer.isEmpty())
        unsetenv ("PULSE_SERVER");
    else
        setenv ("PULSE_SERVER", previousServer.toRawUTF8(), 1);
}

bool NullSink::startRecording()
{
    // Takes a fresh name in the runtime folder, so earlier recordings are never overwritten.
    recording = runtime.get().getNonexistentChildFile ("recording", ".raw", false);
    recorder = std::make_unique<juce::ChildProcess>();

    // parec writes to its standard output; the shell sends that to the file.
    const auto command = juce::String ("exec parec -d ") + sinkName + ".monitor --raw --format=float32le --rate=44100 --channels=1 --latency-msec=10 > " + recording.getFullPathName().quoted();

    // exec makes the shell replace itself with parec, so killing this child process stops parec
    // itself.
    if (! recorder->start (juce::StringArray { "sh", "-c", command }, 0))
        return false;

    // Recording once the file starts to fill.
    for (int waited = 0; waited < 5000; waited += 10)
    {
        // Waits up to 5 s in 10 ms steps for the first bytes, so true means parec is already
        // capturing.
        if (recording.getSize() > 0)
            return true;

        juce::Thread::sleep (10);
    }

    return false;
}

std::vector<float> NullSink::stopRecording()
{
    if (recorder == nullptr)
        return {};

    recorder->kill();
    // The recorder is waited on before the file is read, so parec is done writing to it.
    recorder->waitForProcessToFinish (2000);
    recorder = nullptr;

    juce::MemoryBlock bytes;
    recording.loadFileAsData (bytes);
    // Samples are 4-byte float32 values, and a trailing partial sample is dropped. For example,
    // 4098 bytes give 1024 samples.
    std::vector<float> samples (bytes.getSize() / sizeof (float));
    std::memcpy (samples.data(), bytes.getData(), samples.size() * sizeof (float));
    return samples;
}
