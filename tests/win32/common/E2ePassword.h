// The password of the e2e fixture packages that ask for one: 127 characters,
// the most the password page takes. tests/fixtures/e2e/CMakeLists.txt packs
// the fixtures with the same text (E2E_PASSWORD).
#pragma once

namespace gd {

inline constexpr char kE2ePassword[] =
    "AbCdEfGhIjKlMnOpQrStUvWxYz0123456789AbCdEfGhIjKlMnOpQrStUvWxYz0123456789"
    "AbCdEfGhIjKlMnOpQrStUvWxYz0123456789AbCdEfGhIjKlMnOpQrS";

}  // namespace gd
