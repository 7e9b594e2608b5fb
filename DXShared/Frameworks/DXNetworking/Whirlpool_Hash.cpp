/*
 * Computes Whirlpool digests and Whirlpool HMACs with libgcrypt. The raw digest is returned as
 * bytes, while the text forms are returned as uppercase hex. Every entry point initialises the
 * library first, at most once per process.
 */
#include "Whirlpool_Hash.h"

#include <gcrypt.h>

#include <memory>
#include <mutex>

namespace {

// libgcrypt must be initialised once before first use.
void initialiseGcrypt() {
    // call_once lets concurrent first callers initialise only once; initialisation is skipped
    // entirely if the library was already finished elsewhere in the process.
    static std::once_flag once;
    std::call_once(once, [] {
        if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
            gcry_check_version(nullptr);
            gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
            gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        }
    });
}

QString upperHex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }

} // namespace

namespace Whirlpool_Hash {

QByteArray whirlpoolDigest(const QByteArray& bytes) {
    initialiseGcrypt();
    // The buffer length comes from the library (64 bytes for Whirlpool), so the hex text is 128
    // characters.
    QByteArray digest(int(gcry_md_get_algo_dlen(GCRY_MD_WHIRLPOOL)), '\0');
    gcry_md_hash_buffer(GCRY_MD_WHIRLPOOL, digest.data(), bytes.constData(), size_t(bytes.size()));
    return digest;
}

// The text is hashed as its UTF-8 bytes, so the same string always gives the same hash on every
// platform.
QString whirlpoolHash(const QString& text) { return upperHex(whirlpoolDigest(text.toUtf8())); }

QString keyedWhirlpoolHash(const QByteArray& key, const QByteArray& message) {
    initialiseGcrypt();
    gcry_md_hd_t handle = nullptr;
    // An empty string is returned when opening the handle, setting the key or reading the result
    // fails.
    if (gcry_md_open(&handle, GCRY_MD_WHIRLPOOL, GCRY_MD_FLAG_HMAC) != 0) {
        return QString();
    }
    // The owner closes the handle on every return path below.
    std::unique_ptr<gcry_md_handle, decltype(&gcry_md_close)> owner(handle, &gcry_md_close);
    if (gcry_md_setkey(handle, key.constData(), size_t(key.size())) != 0) {
        return QString();
    }
    gcry_md_write(handle, message.constData(), size_t(message.size()));
    // The returned pointer points into the handle and is valid only until it is closed, so it is
    // copied into a QByteArray before the owner releases the handle.
    const unsigned char* mac = gcry_md_read(handle, GCRY_MD_WHIRLPOOL);
    if (!mac) {
        return QString();
    }
    return upperHex(QByteArray(reinterpret_cast<const char*>(mac), int(gcry_md_get_algo_dlen(GCRY_MD_WHIRLPOOL))));
}

} // namespace Whirlpool_Hash
