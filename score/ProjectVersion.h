#pragma once

// The program's and the service's version, from the build's one project version.
inline constexpr const char* projectVersion = VOXLET_VERSION;
