/*
 * Runs the vocal service inside the program and points the program's base URL at it. `start` does
 * nothing when the URL is overridden. Otherwise it builds the options, starts the service, and
 * keeps it only when it starts.
 */
#include "EmbeddedService.h"

#include "score/Diagnostics.h"
#include "service/ServiceUrl.h"
#include "VocalService.h"

EmbeddedService::EmbeddedService() = default;

EmbeddedService::~EmbeddedService() = default;

juce::File EmbeddedService::defaultDataDir() { return ServiceOptions::defaultDataDir(); }

bool EmbeddedService::start (const juce::File& dataDir)
{
    // An overridden URL returns false with no diagnostic, and `service` stays null.
    if (ServiceUrl::isOverridden())
        return false;

    ServiceOptions options;
    options.port = 0;
    options.dataDir = dataDir;
    // Leaves a core for the editor and its playback.
    options.workers = juce::jmax (1, juce::SystemStats::getNumCpus() - 1);

    auto started = std::make_unique<VocalService> (options);

    // On failure the new service is destroyed on return and `service` stays null, so `isRunning`
    // is false.
    if (! started->start())
    {
        Diagnostics::write ("[EmbeddedService] " + started->problem());
        ServiceUrl::localServiceFailed (started->problem());
        return false;
    }

    Diagnostics::write ("[EmbeddedService] listening on " + started->baseUrl());
    // Port 0 was asked for, so the address actually bound is read back from `baseUrl` after the
    // start.
    ServiceUrl::useLocalService (started->baseUrl());
    service = std::move (started);
    return true;
}
