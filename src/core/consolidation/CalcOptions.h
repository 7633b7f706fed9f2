#pragma once
// The choices of a calculation over one report form, as the options dialog collects them and the
// consolidated and summary windows receive them. Kept apart from the dialog so the command line and the
// tests make the same choices as the window.

#include <QString>
#include <QStringList>
#include <functional>

namespace lumir {

class ReportInfo;

// Calculation modes (RType) and what is followed (RStyle).
enum CalcMode { CalcWholeTotal = 1, CalcByRegion = 2, CalcByOrganisation = 3 };
enum CalcStyle { CalcNoStyle = 0, CalcFollowRow = 1, CalcFollowColumn = 2 };

// The organisation types the organisation mode may keep, in list order, and the type code each keeps
// (0: all). Any other index keeps all.
QStringList OrgTypeItems();
int OrgTypeFilter(int Index);

// The state of the options dialog's choices and the rules by which they change; the dialog mirrors it.
class CalcOptions {
public:
    // The titles of the form's rows (kind 2) or columns (kind 1), in title-number order.
    using TitleSource = std::function<QStringList(int Kind)>;

    // Every showing starts here: whole total, nothing followed, all organisation types (list disabled).
    void Reset();
    // The mode changes to index n (0 whole total, 1 by region, 2 by organisation).
    void ModeChanging(int n, const TitleSource &Titles);
    // What is followed changes to index k (0 a row, 1 a column): the titles of that kind are listed and the
    // first is chosen.
    void KindChanging(int k, const TitleSource &Titles);
    void SetTitleIndex(int i) { VolTitleIndex = i >= 0 && i < VolTitles.size() ? i : -1; }
    void SetOrgTypeIndex(int i) { VolOrgType = i; }

    int Mode() const { return VolMode; }
    bool KindEnabled() const { return VolKindEnabled; }
    int Kind() const { return VolKind; } // -1: none
    const QStringList &Titles() const { return VolTitles; }
    int TitleIndex() const { return VolTitleIndex; } // -1: none
    bool OrgTypeEnabled() const { return VolMode == 2; }
    int OrgTypeIndex() const { return VolOrgType; }

    int RType() const { return qBound(0, VolMode, 2) + 1; }
    int RStyle() const { return VolKindEnabled ? VolKind + 1 : 0; }
    int RLook() const { return VolKindEnabled ? VolTitleIndex + 1 : 0; }
    int RFilter() const { return OrgTypeFilter(VolOrgType); }

private:
    int VolMode = 0;
    bool VolKindEnabled = false;
    int VolKind = -1;
    QStringList VolTitles;
    int VolTitleIndex = -1;
    int VolOrgType = 0;
};

} // namespace lumir
