#pragma once
// The data module's report operations that the commands call (status rows, catalogue, regions, titles,
// the user's sheet). They come with the report data access of the data module; until a build has them,
// a command that reaches one ends with an error that names the operation, instead of pretending a result.
// Once TAppDB offers an operation with this signature, the call goes straight to it.

#include "AppDATA.h"
#include "report/ClassReport.h"

#include <concepts>
#include <stdexcept>

namespace lumir::reportops {

class MissingOperation : public std::runtime_error {
public:
    explicit MissingOperation(const char *Name)
        : std::runtime_error(std::string("Энэ хувилбарт мэдээллийн сангийн үйлдэл алга: ") + Name)
    {
    }
};

template <typename Db> bool ActionUserStatus(Db &D)
{
    if constexpr (requires {
                      {
                          D.ActionUserStatus()
                          } -> std::convertible_to<bool>;
                  })
        return D.ActionUserStatus();
    else
        throw MissingOperation("ActionUserStatus");
}

template <typename Db> bool ActionBaseReport(Db &D)
{
    if constexpr (requires {
                      {
                          D.ActionBaseReport()
                          } -> std::convertible_to<bool>;
                  })
        return D.ActionBaseReport();
    else
        throw MissingOperation("ActionBaseReport");
}

template <typename Db> bool ActionBaseRegion(Db &D)
{
    if constexpr (requires {
                      {
                          D.ActionBaseRegion()
                          } -> std::convertible_to<bool>;
                  })
        return D.ActionBaseRegion();
    else
        throw MissingOperation("ActionBaseRegion");
}

template <typename Db> bool BaseReportTitle(Db &D, int ValueReport, int ValueType)
{
    if constexpr (requires {
                      {
                          D.BaseReportTitle(ValueReport, ValueType)
                          } -> std::convertible_to<bool>;
                  })
        return D.BaseReportTitle(ValueReport, ValueType);
    else
        throw MissingOperation("BaseReportTitle");
}

template <typename Db> bool BaseReportOpen(Db &D, const ReportInfo &ValueReport, const QString &ValueUser)
{
    if constexpr (requires {
                      {
                          D.BaseReportOpen(ValueReport, ValueUser)
                          } -> std::convertible_to<bool>;
                  })
        return D.BaseReportOpen(ValueReport, ValueUser);
    else
        throw MissingOperation("BaseReportOpen");
}

template <typename Db> int LastReport(Db &D)
{
    if constexpr (requires {
                      {
                          D.LastReport()
                          } -> std::convertible_to<int>;
                  })
        return D.LastReport();
    else
        throw MissingOperation("LastReport");
}

template <typename Db> ReportInfo Sheet(Db &D)
{
    if constexpr (requires {
                      {
                          D.Sheet()
                          } -> std::convertible_to<ReportInfo>;
                  })
        return D.Sheet();
    else
        throw MissingOperation("Sheet");
}

// The client list of the statistics user's scope for one form: the units the
// aimag user owns, or the units of the user's region.
template <typename Db> bool MemReadClientOwner(Db &D, int ValueID)
{
    if constexpr (requires {
                      {
                          D.MemReadClientOwner(ValueID)
                          } -> std::convertible_to<bool>;
                  })
        return D.MemReadClientOwner(ValueID);
    else
        throw MissingOperation("MemReadClientOwner");
}

template <typename Db> bool MemReadClientNames(Db &D, int ValueID)
{
    if constexpr (requires {
                      {
                          D.MemReadClientNames(ValueID)
                          } -> std::convertible_to<bool>;
                  })
        return D.MemReadClientNames(ValueID);
    else
        throw MissingOperation("MemReadClientNames");
}

// Whether this build's data module has every report operation above (the client list aside).
template <typename Db> constexpr bool Complete()
{
    return requires(Db & D, const ReportInfo &R, const QString &U)
    {
        D.ActionUserStatus();
        D.ActionBaseReport();
        D.ActionBaseRegion();
        D.BaseReportTitle(1, 1);
        D.BaseReportOpen(R, U);
        D.LastReport();
        D.Sheet();
    };
}

} // namespace lumir::reportops
