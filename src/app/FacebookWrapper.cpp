#include "app/FacebookWrapper.h"

#include "app/SettingsManager.h"

std::string FacebookWrapper::FBID() { return SettingsManager::sharedInstance()->FBID(); }
std::string FacebookWrapper::FBName() { return SettingsManager::sharedInstance()->FBName(); }
std::string FacebookWrapper::FBSessionKey() { return SettingsManager::sharedInstance()->FBAccessToken(); }
