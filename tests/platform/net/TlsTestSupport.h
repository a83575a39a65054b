#pragma once

// A loopback https server for tests: cpp-httplib's SSL server with a certificate made for the test (a fresh P-256
// key, signed by itself, for the address 127.0.0.1), which the test tells its clients to trust
// (net::HttpClient::trustForTesting). Register handlers on `server` before calling start().

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <httplib.h>

namespace nettest {

class LoopbackTlsServer {
public:
    LoopbackTlsServer() : key_(EVP_EC_gen("P-256"), &EVP_PKEY_free), certificate_(selfSigned(key_.get())),
                          server(certificate_.get(), key_.get()) {
        // One request per connection: a client that keeps its connection (a process-wide one) would hold a worker,
        // and so stop(), until the keep-alive wait ran out.
        server.set_keep_alive_max_count(1);
    }
    LoopbackTlsServer(const LoopbackTlsServer&) = delete;
    LoopbackTlsServer& operator=(const LoopbackTlsServer&) = delete;
    ~LoopbackTlsServer() {
        server.stop();
        if (thread_.joinable()) thread_.join();
    }

    void start() {
        ASSERT_TRUE(server.is_valid()) << "the test's certificate or key could not be made";
        port_ = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server.listen_after_bind(); });
        // stop() only reaches a running accept loop, so the destructor needs it to have started.
        while (!server.is_running()) std::this_thread::yield();
    }

    std::string base() const { return "https://127.0.0.1:" + std::to_string(port_); }
    std::string url(const std::string& path) const { return base() + path; }

    // The certificate as PEM text: the one authority a client needs to trust this server.
    std::string certificatePem() const {
        std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), &BIO_free);
        if (!out || PEM_write_bio_X509(out.get(), certificate_.get()) != 1) return {};
        char* data = nullptr;
        const long size = BIO_get_mem_data(out.get(), &data);
        return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
    }

private:
    using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

    // Valid from an hour ago for a day, for 127.0.0.1 only; null when any step fails (the server is then invalid).
    static Certificate selfSigned(EVP_PKEY* key) {
        Certificate certificate(X509_new(), &X509_free);
        if (!key || !certificate) return Certificate(nullptr, &X509_free);
        X509* x = certificate.get();
        X509_NAME* name = X509_get_subject_name(x);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, x, x, nullptr, nullptr, 0);
        std::unique_ptr<X509_EXTENSION, decltype(&X509_EXTENSION_free)> alternativeName(
            X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1"), &X509_EXTENSION_free);
        const bool made =
            X509_set_version(x, 2) == 1 && ASN1_INTEGER_set(X509_get_serialNumber(x), 1) == 1 &&
            X509_gmtime_adj(X509_getm_notBefore(x), -3600) != nullptr &&
            X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600) != nullptr && X509_set_pubkey(x, key) == 1 &&
            X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                       reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0) == 1 &&
            X509_set_issuer_name(x, name) == 1 && alternativeName && X509_add_ext(x, alternativeName.get(), -1) == 1 &&
            X509_sign(x, key, EVP_sha256()) > 0;
        return made ? std::move(certificate) : Certificate(nullptr, &X509_free);
    }

    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
    Certificate certificate_;

public:
    httplib::SSLServer server;

private:
    int port_ = 0;
    std::thread thread_;
};

} // namespace nettest
