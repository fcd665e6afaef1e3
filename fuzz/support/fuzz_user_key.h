#pragma once
// The user key of the authentication target: a throw-away RSA key made for
// fuzzing only (ssh-keygen -m PEM, 1024 bits), fixed so that seeds can
// carry the PK_OK that names it.

namespace qvn::fuzz {

inline constexpr char kFuzzUserPrivateKey[] =
    "-----BEGIN RSA PRIVATE KEY-----\n"
    "MIICXAIBAAKBgQC3AKyFWCuyk7MyBleGr1EuVf7CvI6j1LGuWd7KAbVVxy7Fv0T0\n"
    "rehejDh0wMcGELsIeZ1MSmP2B3moMRCcU8mqqjDJg4UISCVhuV7/8JDEarMj2CJo\n"
    "7Z1VdgYDDJyZQKSvoTdPGz/dOgZ0AY+gaumBP1Y3OQBLXogdyT37VVPxdQIDAQAB\n"
    "AoGAKAoitQ4kiW7dfy16CwLizTONiQf+YYQQ2CfbofEbvsfUyPlfWfWO6NjfJVRk\n"
    "d0RD18fcDawdEOBz0sPhcYK3lZtlV5f/vKVc7f7dwqeG88X9sLQI7cUbup1Egi5+\n"
    "rSVfJGFCjZMvLwh05TzNzxbdHi7iYFtq/ebfTUsWkz9RiuUCQQDwr5fZniCcMa5d\n"
    "sanbXdCvmxA5B5sDBYnST/DTXAKDoO6K6EdmVUqs8vaPfpyXQrvvg8sr9ocspY6U\n"
    "UCmFwTEnAkEAwqWCDS3KEacMrq6Tot9yQkokn3NTNZF/h83cnBvxM2Cq9afxaZja\n"
    "gbj/HseM0mFR9f3Rw/U6sLrVJkF+FItyAwJAZBRvrOKOpsQVwAnnGjtJUivFNCGQ\n"
    "eFIuO9BX0Fs7BGa/qezp+4hNs9qXYZWBIXhzUyXXLqGlFZCF1+/5RA/QEwJAfbQN\n"
    "bR1pJkVPt3AfAEx1qcHgLOl5j1rLlZSpKFgTSS7guY0gJyYD10r115bfpu4a1FZ7\n"
    "JaY1pPTDutUI65OyqQJBAKOhAK2+bWtXfXTrjcANpLEAS88TENnFwghXDE/Kup9n\n"
    "DQwByfQyvEQkHT7V45q9vGnrwK9wNIsslEr2xDaT9vg=\n"
    "-----END RSA PRIVATE KEY-----\n"
    ;

inline constexpr char kFuzzUserPublicKey[] =
    "ssh-rsa AAAAB3NzaC1yc2EAAAADAQABAAAAgQC3AKyFWCuyk7MyBleGr1EuVf7CvI6j1LGuWd7KAbVVxy7Fv0T0re"
    "hejDh0wMcGELsIeZ1MSmP2B3moMRCcU8mqqjDJg4UISCVhuV7/8JDEarMj2CJo7Z1VdgYDDJyZQKSvoTdPGz/dOgZ0"
    "AY+gaumBP1Y3OQBLXogdyT37VVPxdQ== fuzz-user-key\n";

}  // namespace qvn::fuzz
