// The makers of the outputs the table lists, one file each.
#pragma once

#include <memory>
#include <string>

#include "outputs/output_table.h"

namespace corvane {

std::unique_ptr<Output> MakeCsvOutput(const OutputRequest& request, const OutputContext& context);
std::unique_ptr<Output> MakeTableOutput(const OutputRequest& request, const OutputContext& context);
std::unique_ptr<Output> MakeJsonlOutput(const OutputRequest& request, const OutputContext& context);
std::unique_ptr<Output> MakeTlmOutput(const OutputRequest& request, const OutputContext& context);
std::unique_ptr<Output> MakeRejectedOutput(const OutputRequest& request, const OutputContext& context);
std::unique_ptr<Output> MakeLimitsReportOutput(const OutputRequest& request, const OutputContext& context);
std::unique_ptr<Output> MakeInfluxOutput(const OutputRequest& request, const OutputContext& context);
std::unique_ptr<Output> MakeSidsOutput(const OutputRequest& request, const OutputContext& context);

// The usage error for a bad --record value; empty when it is good.
std::string CheckRecordNumber(const std::string& value);
// The usage error for a bad --influx-timeout value; empty when it is good.
std::string CheckInfluxTimeout(const std::string& value);

}  // namespace corvane
