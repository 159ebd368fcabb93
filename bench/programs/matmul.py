# Matrix product C = A B of two 10 by 10 arrays, repeated N times; A(i,j) = i + j, B(i,j) = i - j
# check: the sum of all of C, C(3,7), C(10,1) and the pass counter N + 1
def main():
    a = [[i + j for j in range(11)] for i in range(11)]
    b = [[i - j for j in range(11)] for i in range(11)]
    c = [[0] * 11 for i in range(11)]
    r = 0
    for r in range(1, @N@ + 1):
        for i in range(1, 11):
            for j in range(1, 11):
                s = 0
                for k in range(1, 11):
                    s = s + a[i][k] * b[k][j]
                c[i][j] = s
    t = 0
    for i in range(1, 11):
        for j in range(1, 11):
            t = t + c[i][j]
    print("CHECK", t)
    print("CHECK", c[3][7])
    print("CHECK", c[10][1])
    print("CHECK", r + 1)


main()
