#pragma once

#include "Ref.h"

namespace engine {

class Node;

// (target, member function) callbacks. A member function of any class derived
// from Ref converts to these with the helpers below.
using SEL_CallFunc = void (Ref::*)();
using SEL_CallFuncN = void (Ref::*)(Node*);
using SEL_CallFuncND = void (Ref::*)(Node*, void*);
using SEL_CallFuncO = void (Ref::*)(Ref*);
using SEL_MenuHandler = void (Ref::*)(Ref*);
using SEL_Schedule = void (Ref::*)(float);

template <class T>
SEL_CallFunc callfunc_selector(void (T::*m)()) {
    return static_cast<SEL_CallFunc>(m);
}
template <class T>
SEL_CallFuncN callfuncN_selector(void (T::*m)(Node*)) {
    return static_cast<SEL_CallFuncN>(m);
}
template <class T>
SEL_CallFuncND callfuncND_selector(void (T::*m)(Node*, void*)) {
    return static_cast<SEL_CallFuncND>(m);
}
template <class T>
SEL_CallFuncO callfuncO_selector(void (T::*m)(Ref*)) {
    return static_cast<SEL_CallFuncO>(m);
}
template <class T>
SEL_MenuHandler menu_selector(void (T::*m)(Ref*)) {
    return static_cast<SEL_MenuHandler>(m);
}
template <class T>
SEL_Schedule schedule_selector(void (T::*m)(float)) {
    return static_cast<SEL_Schedule>(m);
}

}  // namespace engine
