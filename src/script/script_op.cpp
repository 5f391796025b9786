/*
 * Keeps an op's values in one array sized to what it has: the target, when present, at 0, and the
 * arguments after it. The writable accessors and Reserve enlarge the array through Grow, which
 * moves the values into a new array.
 */
#include "script/script_op.h"

const CScriptVarBase& CScriptOp::NoValue() {
    static const CScriptVarBase none{};
    return none;
}

CScriptVarBase& CScriptOp::WritableTarget() {
    // Adding a target shifts every argument up by one place.
    if (!b_has_target) Grow(true, ArgCount());
    return p_values[0];
}

CScriptVarBase& CScriptOp::WritableArg(int k) {
    if (k >= ArgCount()) Grow(b_has_target, k + 1);
    return p_values[FirstArg() + k];
}

void CScriptOp::Reserve(bool target, int args) {
    const bool with_target = target || b_has_target;
    const int count = args > ArgCount() ? args : ArgCount();
    // Never shrinks: the count is the larger of the two, and a target once present stays. When
    // neither changes, nothing is moved.
    if (with_target != b_has_target || count != ArgCount()) Grow(with_target, count);
}

void CScriptOp::Grow(bool target, int args) {
    const int count = (target ? 1 : 0) + args;
    auto values = std::make_unique<CScriptVarBase[]>(size_t(count));
    // The target stays first; the arguments follow it.
    const int shift = (target && !b_has_target) ? 1 : 0;
    for (int k = 0; k < i_value_count; ++k) values[size_t(k + shift)].TakeFrom(p_values[size_t(k)]);
    p_values = std::move(values);
    i_value_count = uint8_t(count);
    b_has_target = target;
}
