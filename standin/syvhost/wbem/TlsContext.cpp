#include "wbem/TlsContext.h"

#include <boost/asio/ssl/context.hpp>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace syv {
namespace wbem {

namespace {

// The earliest error OpenSSL queued, the most specific, in its words; the
// queue is left empty.
std::string OpenSslReason() {
    const unsigned long first = ERR_get_error();
    ERR_clear_error();
    const char* reason = first ? ERR_reason_error_string(first) : nullptr;
    return reason ? reason : "no reason given by OpenSSL";
}

bool NoPemFound() {
    const unsigned long last = ERR_peek_last_error();
    return ERR_GET_LIB(last) == ERR_LIB_PEM && ERR_GET_REASON(last) == PEM_R_NO_START_LINE;
}

// Never asks for a password: an encrypted key is refused instead.
int RefusePassword(char*, int, int, void* asked) {
    if (asked) *static_cast<bool*>(asked) = true;
    return -1;
}

std::string ReadWhole(const std::string& what, const std::string& file) {
    namespace fs = std::filesystem;
    const fs::path path = fs::u8path(file);
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error) throw std::runtime_error("cannot read " + what + " " + file + ": " + error.message());
    if (fs::is_directory(status)) throw std::runtime_error("cannot read " + what + " " + file + ": it is a folder");
    if (!fs::is_regular_file(status)) {
        throw std::runtime_error("cannot read " + what + " " + file + ": it is not a regular file");
    }
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) throw std::runtime_error("cannot read " + what + " " + file);
    return text;
}

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
typedef std::unique_ptr<BIO, BioFree> Bio;
typedef std::unique_ptr<X509, X509Free> Certificate;

Bio MemoryBio(const std::string& text) {
    Bio bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    if (!bio) throw std::runtime_error("out of memory for TLS files");
    return bio;
}

std::string TimeText(const ASN1_TIME* time) {
    std::tm tm{};
    if (!ASN1_TIME_to_tm(time, &tm)) return "an unreadable date";
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d UTC", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

// The file's first certificate, then those of its chain.
std::vector<Certificate> ReadCertificates(const std::string& file) {
    const std::string text = ReadWhole("the TLS certificate", file);
    const Bio bio = MemoryBio(text);
    std::vector<Certificate> certificates;
    certificates.emplace_back(PEM_read_bio_X509_AUX(bio.get(), nullptr, RefusePassword, nullptr));
    if (!certificates[0]) {
        if (NoPemFound()) {
            ERR_clear_error();
            throw std::runtime_error(file + " holds no PEM certificate (-----BEGIN CERTIFICATE-----)");
        }
        throw std::runtime_error("cannot read the TLS certificate " + file + ": " + OpenSslReason());
    }
    while (X509* next = PEM_read_bio_X509(bio.get(), nullptr, RefusePassword, nullptr)) certificates.emplace_back(next);
    if (!NoPemFound()) {
        throw std::runtime_error("cannot read a chain certificate of " + file + ": " + OpenSslReason());
    }
    ERR_clear_error();
    return certificates;
}

std::unique_ptr<EVP_PKEY, KeyFree> ReadKey(const std::string& file) {
    const std::string text = ReadWhole("the TLS key", file);
    // OpenSSL's key reader says "unsupported" for a file of other PEM blocks.
    if (text.find("PRIVATE KEY-----") == std::string::npos) {
        throw std::runtime_error(file + " holds no PEM private key (-----BEGIN PRIVATE KEY-----)");
    }
    const Bio bio = MemoryBio(text);
    bool asked = false;
    std::unique_ptr<EVP_PKEY, KeyFree> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, RefusePassword, &asked));
    if (key) return key;
    if (asked) {
        ERR_clear_error();
        throw std::runtime_error("the TLS key " + file + " is encrypted; give an unencrypted key (openssl pkey -in " +
                                 file + " -out NEW)");
    }
    throw std::runtime_error("cannot read the TLS key " + file + ": " + OpenSslReason());
}

}  // namespace

std::shared_ptr<boost::asio::ssl::context> MakeServerTlsContext(const std::string& certificateFile,
                                                                const std::string& keyFile, const LogFunction& warn) {
    ERR_clear_error();
    auto tls = std::make_shared<boost::asio::ssl::context>(boost::asio::ssl::context::tls_server);
    SSL_CTX* context = tls->native_handle();
    SSL_CTX_set_default_passwd_cb(context, RefusePassword);
    SSL_CTX_set_default_passwd_cb_userdata(context, nullptr);
    if (!SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION)) {
        throw std::runtime_error("OpenSSL cannot limit TLS to version 1.2 and later: " + OpenSslReason());
    }
    // A client may not make the server renegotiate, which costs it work.
    SSL_CTX_set_options(context, SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION);

    std::vector<Certificate> certificates = ReadCertificates(certificateFile);
    const Certificate& certificate = certificates[0];
    const auto key = ReadKey(keyFile);
    if (!X509_check_private_key(certificate.get(), key.get())) {
        ERR_clear_error();
        throw std::runtime_error("the key " + keyFile + " does not match the certificate " + certificateFile);
    }
    if (!SSL_CTX_use_certificate(context, certificate.get())) {
        const bool tooShort = ERR_GET_REASON(ERR_peek_error()) == SSL_R_EE_KEY_TOO_SMALL;
        const std::string reason = OpenSslReason();
        throw std::runtime_error("cannot use the TLS certificate " + certificateFile + ": " + reason +
                                 (tooShort ? " (its key is too short for OpenSSL's security level; make one of "
                                             "2048 bits or more)"
                                           : ""));
    }
    // The chain goes with the certificate in use, so it comes after it.
    for (std::size_t i = 1; i < certificates.size(); ++i) {
        if (!SSL_CTX_add1_chain_cert(context, certificates[i].get())) {
            throw std::runtime_error("cannot use the chain certificates of " + certificateFile + ": " +
                                     OpenSslReason());
        }
    }
    if (!SSL_CTX_use_PrivateKey(context, key.get())) {
        throw std::runtime_error("cannot use the TLS key " + keyFile + ": " + OpenSslReason());
    }

    const ASN1_TIME* notAfter = X509_get0_notAfter(certificate.get());
    const ASN1_TIME* notBefore = X509_get0_notBefore(certificate.get());
    if (X509_cmp_current_time(notAfter) < 0) {
        warn(1, "the TLS certificate " + certificateFile + " expired on " + TimeText(notAfter) +
                    "; clients will refuse it");
    } else if (X509_cmp_current_time(notBefore) > 0) {
        warn(1, "the TLS certificate " + certificateFile + " is not valid before " + TimeText(notBefore) +
                    "; clients will refuse it until then");
    }
    return tls;
}

}  // namespace wbem
}  // namespace syv
