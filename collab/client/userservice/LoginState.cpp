/*
 * Keeps the library's single login state in a function-local static, created at its first use, and
 * overwrites the current bytes of its two password texts before they are emptied, replaced or
 * reset.
 */
#include "collab/client/userservice/LoginState.h"

#include <cstring>

namespace userservice {

LoginState& CurrentLoginState() {
    static LoginState state;
    return state;
}

void ResetLoginState() {
    LoginState& state = CurrentLoginState();
    WipeSecret(state.passwordField);
    WipeSecret(state.typedPassword);
    state = LoginState{};
}

void WipeBytes(void* data, std::size_t size) {
    if (data && size > 0) explicit_bzero(data, size);
}

void WipeSecret(std::string& secret) {
    WipeBytes(secret.data(), secret.size());
    secret.clear();
}

void SetSecret(std::string& secret, std::string_view value) {
    WipeSecret(secret);
    secret.assign(value.data(), value.size());
}

}  // namespace userservice
