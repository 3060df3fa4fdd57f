/*
 * Answers questions about the session by forwarding each one to the Registry behind a pointer that
 * is kept but not owned. The getters test that pointer first, so a null session yields empty
 * values, while SubstituteVars hands its text back unchanged. Nothing is cached here, so an answer
 * reflects the session at the moment of the call.
 */
#include "platform/session/RegistryView.h"

#include "platform/session/Registry.h"

namespace KxRegSvr {

RegistryView::RegistryView(Registry* registry, QObject* parent)
    : QObject(parent), registry_(registry) {}

QString RegistryView::CurrentDatabase() const {
    return registry_ != nullptr ? registry_->CurrentDatabaseName() : QString();
}

QStringList RegistryView::Databases() const {
    return registry_ != nullptr ? registry_->LoanDatabases() : QStringList();
}

QString RegistryView::DatabaseTitle(const QString& name) const {
    if (registry_ == nullptr || !registry_->Databases().Exists(name))
        return {};
    // Item gives a pointer to a holder, so both levels are tested before Title is read.
    const auto* database = registry_->Databases().Item(name);
    return database != nullptr && *database ? (*database)->Title : QString();
}

QString RegistryView::Language() const {
    return registry_ != nullptr ? registry_->User().LanguageCode : QString();
}

QString RegistryView::MessageText(qint32 number, const QString& argument) const {
    return registry_ != nullptr ? registry_->MessageText(number, argument) : QString();
}

QString RegistryView::Variable(const QString& name) const {
    if (registry_ == nullptr || !registry_->Variables().ItemExist(name))
        return {};
    return registry_->Variables().Text(name, Language());
}

QString RegistryView::SubstituteVars(const QString& text) const {
    if (registry_ == nullptr)
        return text;
    return registry_->SubstituteVars(text, registry_->Variables().Items);
}

}  // namespace KxRegSvr
