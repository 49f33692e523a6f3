/*
 * Keeps, for the whole process, where the program's own service listens and why it failed to
 * start, and picks the base URL in this order: the environment override, then that local service,
 * then the built-in host and path.
 */
#include "ServiceUrl.h"

namespace
{
// A function-local static, built on first use, so it exists whatever order the files are
// initialised in.
juce::String& localService()
{
    static juce::String url;
    return url;
}

juce::String& localProblem()
{
    static juce::String reason;
    return reason;
}
} // namespace

bool ServiceUrl::isOverridden() { return juce::SystemStats::getEnvironmentVariable (overrideVariable, {}).isNotEmpty(); }

void ServiceUrl::useLocalService (const juce::String& baseUrl)
{
    localService() = baseUrl;
    localProblem().clear();
}

void ServiceUrl::localServiceFailed (const juce::String& reason) { localProblem() = reason; }

juce::String ServiceUrl::localServiceProblem() { return isOverridden() ? juce::String() : localProblem(); }

juce::String ServiceUrl::defaultBaseUrl()
{
    const auto override = juce::SystemStats::getEnvironmentVariable (overrideVariable, {});

    if (override.isNotEmpty())
        return override;

    if (localService().isNotEmpty())
        return localService();

    return juce::String (defaultHost) + apiPath;
}
