#pragma once

namespace RT {

class JString;

// Root of the realtime client's classes: everything can describe itself as
// debug text. Nothing in the game displays these texts.
class ToString {
public:
    virtual ~ToString() = default;

    // "(" + class name + ")", the class name as the platform's type
    // information spells it, cut after its last ':' and its last blank.
    virtual JString typeToString() const;
    // Appends this object's debug text to out and returns out.
    virtual JString& toString(JString& out, bool withTypes = false) const = 0;
    JString toString(bool withTypes = false) const;

    // Type names used by the debug text of number values.
    static const wchar_t RT_STR_CHAR[];
    static const wchar_t RT_STR_SCHAR[];
    static const wchar_t RT_STR_UCHAR[];
    static const wchar_t RT_STR_SHORT[];
    static const wchar_t RT_STR_USHORT[];
    static const wchar_t RT_STR_INT[];
    static const wchar_t RT_STR_UINT[];
    static const wchar_t RT_STR_LONG[];
    static const wchar_t RT_STR_ULONG[];
    static const wchar_t RT_STR_LONGLONG[];
    static const wchar_t RT_STR_ULONGLONG[];
    static const wchar_t RT_STR_FLOAT[];
    static const wchar_t RT_STR_DOUBLE[];
    static const wchar_t RT_STR_LONGDOUBLE[];
    static const wchar_t RT_STR_BOOL[];
};

class BaseListener {
public:
    virtual ~BaseListener() = default;
    virtual void debugReturn(const JString& text) = 0;
};

// Adds the one static debug listener through which the value layer reports
// caller errors (out-of-range indexes, unsupported types). The game never
// sets one, so the reports go nowhere unless a test listens.
class Base : public ToString {
public:
    // Not owned; null stops the reports.
    static void setListener(BaseListener* listener);
    static void debugReturn(const JString& text);

protected:
    static BaseListener* mpBaseListener;
};

}  // namespace RT
