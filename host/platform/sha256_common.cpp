/*
 * Hashes a whole byte array in one call, returning lowercase hex SHA-256.
 */
#include "host/platform/platform.h"

namespace platform {

QString Sha256::hash(const QByteArray &bytes)
{
    Sha256 sha;
    sha.addData(bytes.constData(), bytes.size());
    return sha.hexResult();
}

} // namespace platform
