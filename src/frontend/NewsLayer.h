#pragma once

#include <memory>
#include <string>

#include "engine/Layer.h"

namespace engine {
class Scene;
}
class WebViewDelegateWrapper_Cpp;

// A news page in a framed area with a close button, shown through the
// platform's web view. Nothing opens it yet.
class NewsLayer : public engine::Layer {
public:
    static constexpr int kSceneLayerTag = 100;
    static constexpr int kMenuPriority = -50;
    static constexpr const char* kBusyText = "Retrieving...";

    static engine::Scene* sceneWithURL(const std::string& url, const engine::Point& centre, const engine::Size& size);
    static NewsLayer* create(const std::string& url, const engine::Point& centre, const engine::Size& size);
    ~NewsLayer() override;
    bool initWithURL(const std::string& url, const engine::Point& centre, const engine::Size& size);

    void onEnter() override;
    void closeNews(engine::Ref* sender);
    // Our web view has no page: the load fails at once.
    void pageLoadEnded(float dt);

    bool hasWebView() const { return webView_ != nullptr; }

private:
    NewsLayer();

    std::string url_;
    std::unique_ptr<WebViewDelegateWrapper_Cpp> webView_;
};
