/*
 * Holds the options dialog's choices and the rules linking them: leaving the whole total enables a
 * followed kind, returning clears it, and a kind change reloads its titles.
 */
#include "CalcOptions.h"

namespace lumir {

QStringList OrgTypeItems()
{
    return {QStringLiteral("Бүгд"),
            QStringLiteral("Хувийн эмнэлэг"),
            QStringLiteral("Өрхийн эмнэлэг"),
            QStringLiteral("Эмийн сан"),
            QStringLiteral("Эм ханган нийлүүлэх байнууллага"),
            QStringLiteral("Сувилал"),
            QStringLiteral("Бусад")};
}

// Index 6 gives 94; any index outside 1 to 6 gives 0, meaning all.
int OrgTypeFilter(int Index)
{
    // Index 1 keeps the private hospitals (99), each next item the code below it.
    return Index >= 1 && Index <= 6 ? 100 - Index : 0;
}

void CalcOptions::Reset()
{
    VolMode = 0;
    VolKindEnabled = false;
    VolKind = -1;
    VolTitles.clear();
    VolTitleIndex = -1;
    VolOrgType = 0;
}

void CalcOptions::ModeChanging(int n, const TitleSource &Titles)
{
    if (n == 0) {
        VolKindEnabled = false;
        VolKind = -1;
        VolTitles.clear();
        VolTitleIndex = -1;
    } else if (!VolKindEnabled) {
        VolKindEnabled = true;
        KindChanging(0, Titles);
    }
    VolMode = n;
}

void CalcOptions::KindChanging(int k, const TitleSource &Titles)
{
    // Kind 0 (a row) asks for kind 2 titles, otherwise kind 1; with no source the list is empty
    // and nothing is chosen.
    VolTitles = Titles ? Titles(k == 0 ? 2 : 1) : QStringList();
    VolTitleIndex = VolTitles.isEmpty() ? -1 : 0;
    VolKind = qBound(0, k, 1);
}

} // namespace lumir
