/*
 * Gives the realtime classes their debug text and passes debug reports to one listener shared by
 * the whole process. The by-value toString starts from an empty string and hands it to the virtual
 * overload that each class supplies, while typeToString works from the object's dynamic type.
 * Reports are dropped while no listener is set.
 */
#include "net/realtime/Base.h"

#include <cxxabi.h>

#include <cstdlib>
#include <string>
#include <typeinfo>

#include "net/realtime/JString.h"

namespace RT {

const wchar_t ToString::RT_STR_CHAR[] = L"char";
const wchar_t ToString::RT_STR_SCHAR[] = L"schar";
const wchar_t ToString::RT_STR_UCHAR[] = L"uchar";
const wchar_t ToString::RT_STR_SHORT[] = L"short";
const wchar_t ToString::RT_STR_USHORT[] = L"ushort";
const wchar_t ToString::RT_STR_INT[] = L"int";
const wchar_t ToString::RT_STR_UINT[] = L"uint";
const wchar_t ToString::RT_STR_LONG[] = L"long";
const wchar_t ToString::RT_STR_ULONG[] = L"ulong";
const wchar_t ToString::RT_STR_LONGLONG[] = L"longlong";
const wchar_t ToString::RT_STR_ULONGLONG[] = L"ulonglong";
const wchar_t ToString::RT_STR_FLOAT[] = L"float";
const wchar_t ToString::RT_STR_DOUBLE[] = L"double";
const wchar_t ToString::RT_STR_LONGDOUBLE[] = L"longdouble";
const wchar_t ToString::RT_STR_BOOL[] = L"bool";

BaseListener* Base::mpBaseListener = nullptr;

JString ToString::typeToString() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    // With a null buffer __cxa_demangle allocates its result with malloc, so it is freed here,
    // after name has copied it. A failed call leaves null, which free accepts.
    std::free(demangled);
    if (auto colon = name.rfind(':'); colon != std::string::npos) name.erase(0, colon + 1);
    if (auto blank = name.rfind(' '); blank != std::string::npos) name.erase(0, blank + 1);
    return JString(("(" + name + ")").c_str());
}

JString ToString::toString(bool withTypes) const {
    JString out;
    toString(out, withTypes);
    return out;
}

void Base::setListener(BaseListener* listener) { mpBaseListener = listener; }

void Base::debugReturn(const JString& text) {
    if (mpBaseListener) mpBaseListener->debugReturn(text);
}

}  // namespace RT
