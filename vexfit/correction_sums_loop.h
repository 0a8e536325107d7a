// The loop of correction_sums.h, written once for a vector type V of W
// double lanes with the operations load, store, set1, add, sub, mul, div,
// min and madd(a, b, c) = a * b + c.  Included only by the translation
// units of the variants, inside an unnamed namespace, so that code compiled
// for one instruction set is never linked into another.
//
// Two vectors of points are interleaved (2 W points per pass over the
// control points) so that the division latency is hidden.

template <class V>
void sums_loop(const vexfit::SumsPlan& plan, std::size_t count, const double* ax,
               const double* ay, double* sw_out, double* swx_out, double* swy_out,
               double* d2min_out) {
  using T = typename V::T;
  constexpr std::size_t W = V::W;
  const int32_t n = plan.n;
  const double* px = plan.px.data();
  const double* py = plan.py.data();
  const double* vx = plan.vx.data();
  const double* vy = plan.vy.data();
  for (std::size_t j = 0; j < count; j += 2 * W) {
    const T ax0 = V::load(ax + j), ay0 = V::load(ay + j);
    const T ax1 = V::load(ax + j + W), ay1 = V::load(ay + j + W);
    T sw0 = V::set1(0), swx0 = V::set1(0), swy0 = V::set1(0);
    T sw1 = V::set1(0), swx1 = V::set1(0), swy1 = V::set1(0);
    T m0 = V::set1(__builtin_inf()), m1 = V::set1(__builtin_inf());
    int32_t i = 0;
    for (; i + 1 < n; i += 2) {
      const T pxa = V::set1(px[i]), pya = V::set1(py[i]);
      const T pxb = V::set1(px[i + 1]), pyb = V::set1(py[i + 1]);
      const T vxa = V::set1(vx[i]), vya = V::set1(vy[i]);
      const T vxb = V::set1(vx[i + 1]), vyb = V::set1(vy[i + 1]);
      {
        const T exa = V::sub(ax0, pxa), eya = V::sub(ay0, pya);
        const T exb = V::sub(ax0, pxb), eyb = V::sub(ay0, pyb);
        const T da = V::madd(exa, exa, V::mul(eya, eya));
        const T db = V::madd(exb, exb, V::mul(eyb, eyb));
        m0 = V::min(m0, V::min(da, db));
        const T inv = V::div(V::set1(1), V::mul(da, db));
        const T wa = V::mul(db, inv), wb = V::mul(da, inv);
        sw0 = V::add(sw0, V::add(wa, wb));
        swx0 = V::madd(wb, vxb, V::madd(wa, vxa, swx0));
        swy0 = V::madd(wb, vyb, V::madd(wa, vya, swy0));
      }
      {
        const T exa = V::sub(ax1, pxa), eya = V::sub(ay1, pya);
        const T exb = V::sub(ax1, pxb), eyb = V::sub(ay1, pyb);
        const T da = V::madd(exa, exa, V::mul(eya, eya));
        const T db = V::madd(exb, exb, V::mul(eyb, eyb));
        m1 = V::min(m1, V::min(da, db));
        const T inv = V::div(V::set1(1), V::mul(da, db));
        const T wa = V::mul(db, inv), wb = V::mul(da, inv);
        sw1 = V::add(sw1, V::add(wa, wb));
        swx1 = V::madd(wb, vxb, V::madd(wa, vxa, swx1));
        swy1 = V::madd(wb, vyb, V::madd(wa, vya, swy1));
      }
    }
    if (i < n) {
      const T pxa = V::set1(px[i]), pya = V::set1(py[i]);
      const T vxa = V::set1(vx[i]), vya = V::set1(vy[i]);
      const T ex0 = V::sub(ax0, pxa), ey0 = V::sub(ay0, pya);
      const T ex1 = V::sub(ax1, pxa), ey1 = V::sub(ay1, pya);
      const T d0 = V::madd(ex0, ex0, V::mul(ey0, ey0));
      const T d1 = V::madd(ex1, ex1, V::mul(ey1, ey1));
      m0 = V::min(m0, d0);
      m1 = V::min(m1, d1);
      const T w0 = V::div(V::set1(1), d0), w1 = V::div(V::set1(1), d1);
      sw0 = V::add(sw0, w0);
      sw1 = V::add(sw1, w1);
      swx0 = V::madd(w0, vxa, swx0);
      swx1 = V::madd(w1, vxa, swx1);
      swy0 = V::madd(w0, vya, swy0);
      swy1 = V::madd(w1, vya, swy1);
    }
    V::store(sw_out + j, sw0);
    V::store(sw_out + j + W, sw1);
    V::store(swx_out + j, swx0);
    V::store(swx_out + j + W, swx1);
    V::store(swy_out + j, swy0);
    V::store(swy_out + j + W, swy1);
    V::store(d2min_out + j, m0);
    V::store(d2min_out + j + W, m1);
  }
}
