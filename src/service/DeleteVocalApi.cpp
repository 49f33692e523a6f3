/*
 * Queues job ids from any thread and sends one DELETE per id on a worker that sleeps while the
 * queue is empty; replies only reach the log.
 */
#include "DeleteVocalApi.h"

#include "score/Diagnostics.h"
#include "RequestFrame.h"

DeleteVocalApi::DeleteVocalApi (Settings& s)
    : juce::Thread ("Delete Vocal API")
    , settings (s)
{
}

DeleteVocalApi::~DeleteVocalApi()
{
    // The exit flag is set first, then notify wakes a worker sleeping in wait(-1) so it leaves the
    // loop; cancel() shuts the DELETE in flight.
    signalThreadShouldExit();
    notify();
    requestAbort.cancel();
    stopThread (-1);
}

void DeleteVocalApi::remove (const juce::String& uid)
{
    // run() reads an empty id as an empty queue, so such an id could never be sent.
    if (uid.isEmpty())
        return;

    {
        const std::lock_guard<std::mutex> hold (lock);
        waiting.add (uid);
    }

    notify();

    if (! isThreadRunning())
        startThread();
}

void DeleteVocalApi::run()
{
    requestAbort.begin();

    while (! threadShouldExit())
    {
        juce::String uid;

        {
            const std::lock_guard<std::mutex> hold (lock);

            if (! waiting.isEmpty())
            {
                uid = waiting[0];
                waiting.remove (0);
            }
        }

        // Started on the first job, it stays for the next one until the end.
        if (uid.isEmpty())
        {
            wait (-1);
            continue;
        }

        const auto reply = RequestFrame::sendDelete (juce::URL (settings.baseUrl + "/v1/vocal/" + uid), &requestAbort);

        if (! reply.opened)
            Diagnostics::write ("[DeleteVocalApi] url create input stream is nullptr");
        else if (! reply.succeeded())
            RequestFrame::logFailure ("DeleteVocalApi", reply);
    }
}
