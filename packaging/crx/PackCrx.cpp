// vesmara-pack-crx: packs the Chromium extension as a CRX3 file signed
// with the packaging key, for the browsers that install an extension from
// an external-extension file (Google Chrome, Chromium).
//
//   vesmara-pack-crx KEY.pem ARCHIVE.zip OUT.crx
//
// A CRX3 file is "Cr24", the format version 3 and the length of the header
// (both 32-bit little-endian), the header (a CrxFileHeader protocol buffer)
// and the zip archive as it is. The header holds one sha256_with_rsa proof
// (the public key as DER SubjectPublicKeyInfo and an RSASSA-PKCS1-v1_5
// SHA-256 signature) and signed_header_data, a SignedData message whose
// crx_id is the first 16 bytes of SHA-256 of that public key. The signature
// covers "CRX3 SignedData\0", the length of signed_header_data (32-bit
// little-endian), signed_header_data and the archive. The extension id the
// browser gives it is crx_id in hex with the digits 0-f written a-p.
//
// Exit status 0, or 1 with the reason on standard error.

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

namespace {

using Bytes = std::string;

struct Failure {
    std::string reason;
};

std::string openSslReason() {
    const unsigned long code = ERR_get_error();
    if (code == 0) return "no reason given";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure{"cannot read " + path};
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Protocol buffer encoding: only what the CRX header needs.
void appendVarint(Bytes& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7f) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

// A length-delimited field (wire type 2).
void appendBytesField(Bytes& out, std::uint32_t field, std::string_view value) {
    appendVarint(out, (std::uint64_t{field} << 3) | 2);
    appendVarint(out, value.size());
    out.append(value);
}

void appendLittleEndian32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
}

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

std::unique_ptr<EVP_PKEY, KeyFree> readPrivateKey(const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) throw Failure{"cannot read the key " + path};
    std::unique_ptr<EVP_PKEY, KeyFree> key(PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr));
    if (!key) throw Failure{path + " holds no private key in PEM form: " + openSslReason()};
    if (EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA) throw Failure{path + " is not an RSA key (a CRX is signed with RSA)"};
    return key;
}

Bytes publicKeyDer(EVP_PKEY* key) {
    unsigned char* der = nullptr;
    const int length = i2d_PUBKEY(key, &der);
    if (length <= 0) throw Failure{"cannot write the public key: " + openSslReason()};
    Bytes out(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length));
    OPENSSL_free(der);
    return out;
}

Bytes sha256(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw Failure{"SHA-256: " + openSslReason()};
    return Bytes(reinterpret_cast<const char*>(digest), length);
}

Bytes sign(EVP_PKEY* key, std::string_view signedHeaderData, std::string_view archive) {
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key) != 1)
        throw Failure{"cannot start the signature: " + openSslReason()};
    Bytes prefix("CRX3 SignedData", 15);
    prefix.push_back('\0');
    appendLittleEndian32(prefix, static_cast<std::uint32_t>(signedHeaderData.size()));
    for (std::string_view part : {std::string_view(prefix), signedHeaderData, archive}) {
        if (EVP_DigestSignUpdate(context.get(), part.data(), part.size()) != 1)
            throw Failure{"signing: " + openSslReason()};
    }
    std::size_t length = 0;
    if (EVP_DigestSignFinal(context.get(), nullptr, &length) != 1) throw Failure{"signing: " + openSslReason()};
    Bytes signature(length, '\0');
    if (EVP_DigestSignFinal(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length) != 1)
        throw Failure{"signing: " + openSslReason()};
    signature.resize(length);
    return signature;
}

// CrxFileHeader fields and SignedData's.
constexpr std::uint32_t sha256WithRsaField = 2;
constexpr std::uint32_t signedHeaderDataField = 10000;
constexpr std::uint32_t publicKeyField = 1;
constexpr std::uint32_t signatureField = 2;
constexpr std::uint32_t crxIdField = 1;

void pack(const std::string& keyPath, const std::string& archivePath, const std::string& outPath) {
    const auto key = readPrivateKey(keyPath);
    const Bytes archive = readFile(archivePath);
    const Bytes publicKey = publicKeyDer(key.get());
    const Bytes crxId = sha256(publicKey).substr(0, 16);

    Bytes signedData;
    appendBytesField(signedData, crxIdField, crxId);
    Bytes proof;
    appendBytesField(proof, publicKeyField, publicKey);
    appendBytesField(proof, signatureField, sign(key.get(), signedData, archive));
    Bytes header;
    appendBytesField(header, sha256WithRsaField, proof);
    appendBytesField(header, signedHeaderDataField, signedData);

    Bytes crx("Cr24");
    appendLittleEndian32(crx, 3);
    appendLittleEndian32(crx, static_cast<std::uint32_t>(header.size()));
    crx += header;
    crx += archive;

    // Written beside and renamed, so a failed run leaves no half file.
    const std::string partial = outPath + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(crx.data(), static_cast<std::streamsize>(crx.size()));
        if (!out.flush()) throw Failure{"cannot write " + partial};
    }
    if (std::rename(partial.c_str(), outPath.c_str()) != 0) throw Failure{"cannot rename " + partial + " to " + outPath};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: vesmara-pack-crx KEY.pem ARCHIVE.zip OUT.crx\n";
        return 1;
    }
    try {
        pack(argv[1], argv[2], argv[3]);
        return 0;
    } catch (const Failure& failure) {
        std::cerr << "vesmara-pack-crx: " << failure.reason << "\n";
        return 1;
    }
}
