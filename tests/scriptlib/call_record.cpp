/*
 * Fills a call record for a native's handler from its declared parameter types: the first int is
 * id, later ints are other_id, floats are 1.5, text is a model path, and vectors are (1,2,3).
 */
#include "call_record.h"

void FillCall(CScriptPassVars* pv, const ScriptFunctionInfo& info, int id, int other_id) {
    pv->Reset();
    for (int p = 0; p < info.parm_count; ++p) {
        CScriptVarBase& v = pv->var[p];
        switch (info.parms[p]) {
        case VAR_INT: v.SetValue(VAR_INT, p == 0 ? id : other_id); break;
        case VAR_FLOAT:
            v.SetValue(VAR_FLOAT);
            v.SetFloat(1.5f);
            break;
        case VAR_WCHAR: v.SetText(u"model\\x.x", 9); break;
        case VAR_VECTOR3: v.SetVector(1, 2, 3); break;
        default: break;
        }
    }
}
