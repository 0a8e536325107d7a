import numpy as np
import vexfit

# Four control points: primary (x1, y1) and secondary (x2, y2) coordinates.
x1 = np.array([5750000.00, 5750500.00, 5750030.00, 5750480.00], dtype=vexfit.REAL)
y1 = np.array([7450000.00, 7450020.00, 7450700.00, 7450650.00], dtype=vexfit.REAL)
x2 = np.array([6500100.02, 6500599.97, 6500130.00, 6500580.01], dtype=vexfit.REAL)
y2 = np.array([5600200.00, 5600220.03, 5600899.98, 5600850.00], dtype=vexfit.REAL)

fit = vexfit.Fit(x1, y1, x2, y2, model="conformal", degree=1)
vx, vy = fit.residuals
print("m0 =", fit.m0, " redundancy =", fit.redundancy)
print("vx =", vx, " vy =", vy)

# Transform points: final coordinates (model + Hausbrandt correction).
X, Y, dx, dy = fit.transform(np.array([5750250.0, 5750000.0]), np.array([7450300.0, 7450000.0]))
print("X =", X, " Y =", Y)
assert X[1] == x2[0] and Y[1] == y2[0]  # a control point ends at its coordinates

try:
    vexfit.Fit(x1[:2], y1[:2], x2[:2], y2[:2], model="polynomial", degree=1)
except vexfit.Error as e:
    print("refused:", e.status, e)
