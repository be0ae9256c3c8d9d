#pragma once
// A throwaway self-signed certificate for "127.0.0.1" and "localhost", made
// in memory for HTTPS servers in tests.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

namespace orlu::testing {

struct SelfSigned {
  std::unique_ptr<X509, decltype(&X509_free)> cert{nullptr, &X509_free};
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, &EVP_PKEY_free};

  // The certificate in PEM form.
  std::string cert_pem() const;
};

SelfSigned make_self_signed();

}  // namespace orlu::testing
