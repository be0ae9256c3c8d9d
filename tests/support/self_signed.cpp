#include "support/self_signed.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace orlu::testing {

SelfSigned make_self_signed() {
  SelfSigned out;
  out.key.reset(EVP_EC_gen("P-256"));
  if (!out.key) throw std::runtime_error("EVP_EC_gen");
  out.cert.reset(X509_new());
  X509* c = out.cert.get();
  // Zero-based, so 2 means an X.509 v3 certificate, which subjectAltName needs.
  X509_set_version(c, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(c), 1);
  X509_gmtime_adj(X509_getm_notBefore(c), -3600);
  X509_gmtime_adj(X509_getm_notAfter(c), 24 * 3600);
  X509_set_pubkey(c, out.key.get());
  X509_NAME* name = X509_get_subject_name(c);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  // Issuer equals subject, making the certificate self-signed.
  X509_set_issuer_name(c, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, c, c, nullptr, nullptr, 0);
  X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
  if (san == nullptr) throw std::runtime_error("subjectAltName");
  X509_add_ext(c, san, -1);
  // X509_add_ext stores its own copy, so the local extension is freed here.
  X509_EXTENSION_free(san);
  if (X509_sign(c, out.key.get(), EVP_sha256()) == 0) throw std::runtime_error("X509_sign");
  return out;
}

std::string SelfSigned::cert_pem() const {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  PEM_write_bio_X509(bio.get(), cert.get());
  char* data = nullptr;
  // The memory buffer has no terminating NUL, so its length is passed on explicitly.
  long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(n));
}

}  // namespace orlu::testing
