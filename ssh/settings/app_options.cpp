/*
 * Loads the program-wide options from an XML file in the settings folder. LoadAppOptions finds the
 * root element, sets the flags, hands the cryptographic element on and lets LoadProxyOptions build
 * a new proxy record or none. A root that is not found travels on as null elements, so one path
 * serves both a good file and a missing one.
 */
#include "ssh/settings/app_options.h"

#include "foundation/byte_string.h"
#include "foundation/wide_string.h"
#include "foundation/xml_file.h"
#include "platform/code_page.h"
#include "ssh/crypto/crypto_engine_options.h"
#include "ssh/settings/stored_password.h"

namespace qvn {
namespace {

void ToAnsi(const char16_t* text, IKwByteString& out) {
  out.Empty();
  if (text && text[0]) out.AssignWide(text, -1, CP_ACP);
}

}  // namespace

std::unique_ptr<IKwProxySettings> LoadProxyOptions(const IKwXmlNode* proxyServer) {
  if (!proxyServer) return nullptr;
  int32_t type = proxyServer->GetIntAttribute(u"Type", 0);
  if (type < kProxyHttp || type > kProxySocks5UserPassword) return nullptr;
  IKwByteString address;
  ToAnsi(proxyServer->GetAttribute(u"Address", nullptr), address);
  int32_t port = proxyServer->GetIntAttribute(u"Port", 0);
  // Type, address and port are all checked before the credentials are read, so the stored password
  // is deciphered only for a usable proxy.
  if (address.IsEmpty() || port <= 0) return nullptr;

  IKwByteString directList, userName, password;
  ToAnsi(proxyServer->GetAttribute(u"DirectConnection", nullptr), directList);
  ToAnsi(proxyServer->GetAttribute(u"UserName", nullptr), userName);
  DecodeStoredPassword(proxyServer->GetAttribute(u"Password", nullptr), password);

  auto proxy = std::make_unique<IKwProxySettings>();
  proxy->Set(address.GetString(), type, port, directList.GetString(), userName.GetString(),
             password.GetString());
  return proxy;
}

void LoadAppOptions(const CAppSettings& settings, IKwAppOptions& options, void* owner) {
  IKwWideString path;
  settings.GetFolderPath(path, kAppFolderKind);
  path.Append(u"/options.inx");

  IKwXmlNode* document = nullptr;
  LoadXmlFile(document, path.GetString());
  IKwXmlNode* root = document ? IKwXmlNode::FindPath(document, u"QuorvaneOptions", nullptr, false) : nullptr;

  options.optionFlags = 0;
  // The flag is set both when there is no root and when the attribute is absent; only an attribute
  // that reads as false turns it off.
  if (!root || root->GetBoolAttribute(u"LoginAgent", true)) options.optionFlags |= kOptionLoginAgent;

  // Called with null too, so loading again without this element still reaches the engine options.
  ApplyCryptoEngineOptions(root ? IKwXmlNode::FindPath(nullptr, u"CryptographicEngine", root, false) : nullptr,
                           owner);
  options.proxySettings =
      LoadProxyOptions(root ? IKwXmlNode::FindPath(nullptr, u"ProxyServer", root, false) : nullptr);
  // Freed last, because root and the elements found under it belong to this document.
  FreeXmlDocument(document);
}

}  // namespace qvn
