/*
 * Ties a mail address the engine is asked to open to the user's own last press. Script installs
 * capturing listeners that clear the noted press on pointerdown or keydown and set it again on the
 * click that follows; Query reads it, and LandedOn compares that answer with the address. Script
 * and Query must use the same world, or the function is not found and the answer is null.
 */
#include "app/browser/PressTarget.h"

#include <QVariantList>

namespace PressTarget {

namespace {
// Kept on the window of our own world: the page's scripts see neither the function nor
// what it holds.
const char *const Source = R"JS(
(function () {
  var pressed = null;
  function targetOf(event) {
    for (var at = event.target; at && at.nodeType === 1; at = at.parentNode) {
      var name = at.localName;
      if ((name === 'a' || name === 'area') && at.href)
        return ['link', String(at.href)];
      if ((name === 'button' || name === 'input') && at.form && /^(submit|image)$/i.test(at.type))
        return ['form', String(at.hasAttribute('formaction') ? at.formAction : at.form.action)];
    }
    return null;
  }
  function forget(event) { if (event.isTrusted) pressed = null; }
  addEventListener('pointerdown', forget, true);
  addEventListener('keydown', forget, true);
  addEventListener('click', function (event) { if (event.isTrusted) pressed = targetOf(event); }, true);
  window.quillmoorPressTarget = function () { return pressed; };
})();
)JS";
}  // namespace

QWebEngineScript Script()
{
    QWebEngineScript script;
    script.setName(QStringLiteral("quillmoor-press-target"));
    script.setSourceCode(QString::fromLatin1(Source));
    // In place before the page's own scripts run, so no early press goes unnoted.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

QString Query()
{
    return QStringLiteral("typeof quillmoorPressTarget === 'function' ? quillmoorPressTarget() : null");
}

bool LandedOn(const QVariant &answer, const QUrl &address)
{
    // A null answer becomes an empty list, so a page with no noted press is refused by the size
    // check.
    const QVariantList target = answer.toList();
    if (target.size() != 2 || !address.isValid())
        return false;
    const QString kind = target.at(0).toString();
    const QUrl pressed(target.at(1).toString());
    if (!pressed.isValid())
        return false;
    if (kind == QLatin1String("link"))
        return pressed.adjusted(QUrl::RemoveFragment) == address.adjusted(QUrl::RemoveFragment);
    if (kind == QLatin1String("form")) {
        // Submitting may put the fields into the query, so a form pressed as mailto:sales matches
        // mailto:sales?item=2; a link would not.
        const QUrl::FormattingOptions bare = QUrl::RemoveQuery | QUrl::RemoveFragment;
        return pressed.adjusted(bare) == address.adjusted(bare);
    }
    return false;
}

}  // namespace PressTarget
