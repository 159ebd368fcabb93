# BM8: A = K ^ 2, B = LOG(K), C = SIN(K); check: N, N squared, LOG(N), SIN(N)
from math import log, sin


def main():
    k = 0
    a = b = c = 0
    while True:
        k = k + 1
        a = k ** 2
        b = log(k)
        c = sin(k)
        if k < @N@:
            continue
        break
    print("CHECK", k)
    print("CHECK", repr(a))
    print("CHECK", repr(b))
    print("CHECK", repr(c))


main()
