#pragma once

#include <juce_core/juce_core.h>

#include <functional>

struct pg_conn;

// Tells a node at once when any node adds a job or gives one back, so its idle renderers
// need not wait for their next poll: LISTEN on a connection of its own, on a thread of its
// own. A lost connection is opened again with back-off; meanwhile the poll still finds the
// jobs, and `onJobs` is called once it is back, for whatever came meanwhile.
class PostgresJobListener : private juce::Thread
{
public:
    static constexpr const char* channel = "voxlet_jobs";

    PostgresJobListener (const juce::String& uri, std::function<void()> onJobs);
    ~PostgresJobListener() override;

private:
    void run() override;
    bool connect();
    void disconnect();

    const juce::String uri;
    const std::function<void()> onJobs;
    pg_conn* connection = nullptr;

    JUCE_DECLARE_NON_COPYABLE (PostgresJobListener)
};
