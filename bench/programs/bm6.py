# BM6: BM5 plus DIM M(5) and an inner empty FOR L = 1 TO 5
# check: the counter N and A = 1.5 N - 1
def sub():
    return


def main():
    k = 0
    a = 0
    m = [0] * 6
    while True:
        k = k + 1
        a = k / 2 * 3 + 4 - 5
        sub()
        for l in range(1, 6):
            pass
        if k < @N@:
            continue
        break
    print("CHECK", k)
    print("CHECK", repr(a))


main()
