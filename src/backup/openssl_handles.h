#pragma once

#include <memory>

#include <openssl/evp.h>

namespace korvis::backup {

// Owning handles for OpenSSL objects, released on every path out of a scope.
struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX *context) const noexcept { EVP_CIPHER_CTX_free(context); }
};

struct MacFree
{
    void operator()(EVP_MAC *mac) const noexcept { EVP_MAC_free(mac); }
};

struct MacContextFree
{
    void operator()(EVP_MAC_CTX *context) const noexcept { EVP_MAC_CTX_free(context); }
};

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;
using Mac = std::unique_ptr<EVP_MAC, MacFree>;
using MacContext = std::unique_ptr<EVP_MAC_CTX, MacContextFree>;

} // namespace korvis::backup
