#pragma once

#include <stdexcept>
#include <string>

namespace korvis {

// A configuration document that cannot be read: not JSON, or a key that breaks a strict rule.
class ConfigError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace korvis
