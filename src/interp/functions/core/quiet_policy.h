// The Boost.Math policy of the function library: what a special function cannot compute comes
// back as a value (NaN, infinity, 0) for the caller to turn into #NUM!, never as an exception.
#pragma once
#include <boost/math/policies/policy.hpp>

namespace interp {

using QuietPolicy = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::ignore_error>,
    boost::math::policies::pole_error<boost::math::policies::ignore_error>,
    boost::math::policies::overflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::underflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::evaluation_error<boost::math::policies::ignore_error>,
    boost::math::policies::rounding_error<boost::math::policies::ignore_error>>;

}  // namespace interp
