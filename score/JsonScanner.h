#pragma once

#include <cstddef>

// Walks JSON text byte by byte, handing `visit` each byte outside string literals (an
// opening quote included) with the bracket depth after it, until `visit` returns a fault.
// Works on the bytes: every character that matters is ASCII, and a malformed multi-byte
// sequence cannot make it read past the end.
class JsonScanner
{
public:
    template <typename Fault, typename Visit>
    static Fault firstFault (const char* p, const char* end, Visit&& visit)
    {
        int depth = 0;
        bool inString = false, escaped = false;

        for (; p < end; ++p)
        {
            const auto c = *p;

            if (inString)
            {
                if (escaped)
                    escaped = false;
                else if (c == '\\')
                    escaped = true;
                else if (c == '"')
                    inString = false;

                continue;
            }

            if (c == '"')
                inString = true;
            else if (c == '[' || c == '{')
                ++depth;
            else if (c == ']' || c == '}')
                --depth;

            if (auto fault = visit (c, depth); ! fault.isEmpty())
                return fault;
        }

        return {};
    }
};
