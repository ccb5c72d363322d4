/*
 * Turns parsed statements into the step groups of a program. BuildProgram makes one pass in file
 * order and hands each step to the builder, which joins it to the last group or starts another,
 * going by the step's type and an open flag. A check closes the chain first, so its load, combine
 * and check steps share a group that no neighbouring check joins.
 */
#include "editor/verification/rtdrc/rule_program.h"

#include <cmath>


RtDrcValue RtDrcValue::Text(std::string_view s) {
  RtDrcValue v;
  v.tag = kText;
  v.text = std::string(s.substr(0, kRtDrcMaxName));
  return v;
}

RtDrcValue RtDrcValue::Integer(int32_t i) {
  RtDrcValue v;
  v.tag = kInteger;
  v.integer = i;
  return v;
}

RtDrcValue RtDrcValue::Real(double r) {
  RtDrcValue v;
  v.tag = kReal;
  v.real = r;
  return v;
}

// Kinds are multiples of 256, so WIDTH, 1536, gives 6 + 1 = 7. The results 2 to 7 stay clear of
// the 1 and 16 that BuildProgram puts in the same slot for combine and load steps.
int RtDrcCheckCode(int check_kind) { return check_kind / 256 + 1; }

bool RtDrcTwoLayerKind(int check_kind) {
  return check_kind == kRtEnclosure || check_kind == kRtExternal2 || check_kind == kRtInternal;
}

size_t RtDrcProgram::StepCount() const {
  size_t n = 0;
  for (const RtDrcStepGroup& g : groups) n += g.steps.size();
  return n;
}

int32_t RtDrcHaloFor(int64_t largest_thousandths) {
  if (largest_thousandths <= 0) return 0;
  // Doubled in 64 bits so the limit can be tested before narrowing: 500 gives 1000, while
  // 1200000000 gives 2400000000 and is held at INT32_MAX.
  const int64_t halo = 2 * largest_thousandths;
  return halo > INT32_MAX ? INT32_MAX : int32_t(halo);
}

void CRtDrcProgramBuilder::AppendStep(int step_type, RtDrcStep step) {
  std::vector<RtDrcStepGroup>& groups = program_->groups;
  // The empty test must come first, as back() on an empty vector is undefined.
  if (groups.empty() || !open_ || groups.back().type != step_type) groups.push_back(RtDrcStepGroup{step_type, {}});
  groups.back().steps.push_back(std::move(step));
  // Reopening lets the later steps of a check join the group that its first step started after
  // CloseChain.
  open_ = true;
}

std::unique_ptr<RtDrcProgram> BuildProgram(const std::vector<RtDrcStatement>& statements) {
  CRtDrcProgramBuilder builder;
  for (const RtDrcStatement& st : statements) {
    RtDrcStep step;
    switch (st.kind) {
      case kRtStmtBoolean:
        for (int i = 0; i < 4; ++i) step.values[size_t(i)] = st.values[size_t(i)];
        builder.AppendStep(kRtGroupBoolean, std::move(step));
        break;
      case kRtStmtError:
        for (int i = 0; i < 3; ++i) step.values[size_t(i)] = st.values[size_t(i)];
        step.message = st.message;
        builder.AppendStep(kRtGroupError, std::move(step));
        break;
      case kRtStmtPerimeter:
        for (int i = 0; i < 6; ++i) step.values[size_t(i)] = st.values[size_t(i)];
        step.message = st.message;
        builder.AppendStep(kRtGroupPerimeter, std::move(step));
        break;
      case kRtStmtCheck: {
        // A check statement without a spec adds no step and leaves the chain open, so its
        // neighbours can still share a group.
        if (!st.check) break;
        const RtDrcCheckSpec& c = *st.check;
        builder.CloseChain();
        RtDrcStep load;
        load.values[0] = RtDrcValue::Integer(16);
        load.values[1] = RtDrcValue::Integer(c.layer1);
        load.values[2] = RtDrcValue::Integer(0);
        // Passed by copy, because a two-layer check changes two of the values and appends the step
        // again.
        builder.AppendStep(kRtGroupCheck, load);
        if (RtDrcTwoLayerKind(c.kind)) {
          load.values[1] = RtDrcValue::Integer(c.layer2);
          load.values[2] = RtDrcValue::Integer(1);
          builder.AppendStep(kRtGroupCheck, load);
          RtDrcStep combine;
          combine.values[0] = RtDrcValue::Integer(1);
          combine.values[1] = RtDrcValue::Integer(c.layer1);
          combine.values[2] = RtDrcValue::Integer(c.layer2);
          combine.values[3] = RtDrcValue::Integer(c.layer1);
          combine.values[4] = RtDrcValue::Integer(c.layer2);
          combine.values[5] = RtDrcValue::Integer(1);
          builder.AppendStep(kRtGroupCheck, std::move(combine));
        }
        RtDrcStep check;
        check.values[0] = RtDrcValue::Integer(RtDrcCheckCode(c.kind));
        check.values[1] = RtDrcValue::Integer(int32_t(c.options));
        check.values[2] = RtDrcValue::Integer(c.layer1);
        check.values[3] = RtDrcValue::Integer(RtDrcTwoLayerKind(c.kind) ? c.layer2 : -1);
        check.values[4] = RtDrcValue::Integer(c.condition);
        check.values[5] = RtDrcValue::Real(c.lower);
        check.values[6] = RtDrcValue::Real(c.upper);
        check.message = c.message;
        builder.AppendStep(kRtGroupCheck, std::move(check));
        break;
      }
      default:
        break;
    }
  }
  return builder.Take();
}
