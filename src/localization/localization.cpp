#include "localization/localization.hpp"

#include <windows.h>

#include "error.hpp"

namespace norvane {

void merge_language(Localization& table, std::string_view language,
                    std::initializer_list<std::pair<std::uint8_t, std::string_view>> texts) {
  for (const auto& [id, text] : texts) table[id][std::string(language)] = std::string(text);
}

Localization error_texts() {
  Localization table;
  merge_language(table, "", {
      {0, "Error :'("},
      {1, "An unexpected error occurred. Please contact the technical support"},
      {2, "I/O error"},
      {3, "Internal UI error"},
      {4, "Windows error"},
      {5, "Error while accessing registry key"},
      {6, "Error while accessing registry value"},
      {7, "Deserialization error"},
      {8, "Incorrect data name"},
      {9, "Error while creating shell link file"},
      {10, "Error on HTTP request"},
      {11, "File check error. Please ensure that your system is not compromised and no security product can alter the file"},
      {12, "File check error. Please ensure that your system is not compromised and no security product can alter the file"},
      {13, "Privileges elevation was denied"},
      {14, ""},
  });
  merge_language(table, "fr", {
      {0, "Erreur :'("},
      {1, "Une erreur inattendue s’est produite. Veuillez contacter l’assistance technique"},
      {2, "Erreur I/O"},
      {3, "Erreur interne de l’interface graphique"},
      {4, "Erreur Windows"},
      {5, "Erreur d’accès à une clé de la base de registre"},
      {6, "Erreur d’accès à une valeur de la base de registre"},
      {7, "Erreur de désérialisation"},
      {8, "Nom de données incorrect"},
      {9, "Erreur lors de la création du raccourci"},
      {10, "Erreur lors de la requête HTTP"},
      {11, "Erreur lors de la vérification du fichier. Veuillez vérifier que votre système n’est pas compromis et qu’aucun produit de sécurité n’a modifié le fichier"},
      {12, "Erreur lors de la vérification du fichier. Veuillez vérifier que votre système n’est pas compromis et qu’aucun produit de sécurité n’a modifié le fichier"},
      {13, "L’élévation de privilèges a été refusée"},
      {14, ""},
  });
  return table;
}

// A "{}" in a text is where the caller puts a name.
Localization ui_texts() {
  Localization table;
  merge_language(table, "", {
      {0, "Norvane installer"},
      {1, "Norvane installer"},
      {2, "Please select components to install:"},
      {3, "Loading components, please wait…"},
      {4, "The following dependencies will also be installed:"},
      {5, "Manual installation"},
      {6, "Install for"},
      {7, "all users"},
      {8, "this user only"},
      {9, "Install"},
      {10, "Cancel"},
      {11, "Account:"},
      {12, "account"},
      {13, "Password:"},
      {14, "password"},
      {15, "authentication key configured"},
      {16, "Will be upgraded from"},
      {17, "Will be reinstalled"},
      {18, "Already installed, will be kept"},
      {19, "Additional available modules:"},
      {20, "Setup has finished"},
      {21, "This a complete success!"},
      {22, "There were errors"},
      {23, "Configure"},
      {24, "Exit"},
      {25, "Downloading"},
      {26, "Installing"},
      {27, "Cleaning up"},
      {28, "Copying installer"},
      {29, "Copying file {}"},
      {30, "Checking file {}"},
      {31, "Registering {}"},
      {32, "Registering and starting service {}"},
      {33, "Registering and starting {}"},
      {34, "Registering {} in start menu"},
      {35, "Registering uninstall information"},
      {36, "Stopping and unregistering {}"},
      {37, "Stopping {}"},
      {38, "Unregistering {} from startup"},
      {39, "Unregistering {} from start menu"},
      {40, "Removing file {}"},
      {41, "Removing uninstall information"},
      {42, "Preparing upgrade"},
      {43, "Uninstalling previous version"},
      {44, "Unsafe connection. Please check your antivirus and allow direct connection"},
      {45, "Can’t connect to server"},
      {46, "Error"},
  });
  merge_language(table, "fr", {
      {0, "Installation Norvane"},
      {1, "Désinstallation Norvane"},
      {2, "Veuillez sélectionner les composants à installer\u00a0:"},
      {3, "Chargement des composants, veuillez patienter…"},
      {4, "Les dépendances suivantes vont également être installées\u00a0:"},
      {5, "Installation manuelle"},
      {6, "Installer pour"},
      {7, "tous les utilisateurs"},
      {8, "cet utilisateur seulement"},
      {9, "Installer"},
      {10, "Annuler"},
      {11, "Compte\u00a0:"},
      {12, "compte"},
      {13, "Mot de passe\u00a0:"},
      {14, "mot de passe"},
      {15, "clé d’authentification paramétrée"},
      {16, "Sera mise à jour depuis la version"},
      {17, "Sera réinstallée"},
      {18, "Déjà installée, ne sera pas modifiée"},
      {19, "Modules additionnels disponibles\u00a0:"},
      {20, "L’installation est terminée"},
      {21, "Tout s’est bien passé"},
      {22, "Il y a eu des erreurs"},
      {23, "Configurer"},
      {24, "Terminer"},
      {25, "Téléchargement de l’installation"},
      {26, "Installation"},
      {27, "Nettoyage"},
      {28, "Copie de l’installateur"},
      {29, "Copie du fichier {}"},
      {30, "Vérification du fichier {}"},
      {31, "Enregistrement de {}"},
      {32, "Enregistrement et démarrage du service {}"},
      {33, "Enregistrement et démarrage de {}"},
      {34, "Enregistrement de {} dans le menu démarrer"},
      {35, "Enregistrement des informations de désinstallation"},
      {36, "Arrêt et suppression de {}"},
      {37, "Arrêt de {}"},
      {38, "Suppression du démarrage automatique de {}"},
      {39, "Suppression de {} du menu démarrer"},
      {40, "Suppression du fichier {}"},
      {41, "Suppression des informations de désinstallation"},
      {42, "Préparation de la mise-à-jour"},
      {43, "Désinstallation de la version précédente"},
      {44, "Connexion non sécurisée. Veuillez vérifier que votre solution de sécurité n’intercepte pas les connections"},
      {45, "Connexion au serveur impossible"},
      {46, "Erreur"},
  });
  return table;
}

std::vector<std::string> user_preferred_languages() {
  ULONG count = 0;
  ULONG size = 0;
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0) return {};
  std::wstring buffer(size, L'\0');
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, buffer.data(), &size)) return {};
  // A list of NUL-terminated names, ended by an empty one.
  std::vector<std::string> tags;
  std::size_t start = 0;
  while (start < buffer.size() && buffer[start] != L'\0') {
    std::size_t end = buffer.find(L'\0', start);
    if (end == std::wstring::npos) end = buffer.size();
    tags.push_back(to_utf8(std::wstring_view(buffer).substr(start, end - start)));
    start = end + 1;
  }
  return tags;
}

std::optional<std::string_view> get_text(const Localization& table, std::uint8_t id) {
  auto it = table.find(id);
  if (it == table.end()) return std::nullopt;
  const std::string* text = localize(it->second);
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

std::string_view localized_text(const Localization& table, std::uint8_t id) {
  auto text = get_text(table, id);
  if (!text) fatal("Missing text " + std::to_string(id));
  return *text;
}

std::string localized_text_owned(const Localization& table, std::uint8_t id) {
  return std::string(localized_text(table, id));
}

}  // namespace norvane
