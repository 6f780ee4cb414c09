#pragma once

#include <memory>

// The platform web view has no counterpart here; the bridge keeps its shape
// so the news overlay can hold one.
class WebViewDelegateWrapper_JNI {
public:
    void webViewDidStartLoad() {}
    void webViewDidFinishLoad() {}
    void webView() {}
    void removeWebView() {}
};

class WebViewDelegateWrapper_Cpp {
public:
    WebViewDelegateWrapper_Cpp() : android_(std::make_unique<WebViewDelegateWrapper_JNI>()) {}
    void removeWebView() {}
    WebViewDelegateWrapper_Cpp* getDelegate() { return this; }

private:
    std::unique_ptr<WebViewDelegateWrapper_JNI> android_;
};
