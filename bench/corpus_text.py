"""Generated text for the benchmark corpora: prose, log lines, C and Python source, CSV.

Each kind is made once per run as a pool of a few MiB, line by line from seeded draws; files and blocks
are then cut from a pool at a random line start. Cutting is a copy, so gigabytes of text cost seconds,
and a pool repeats only at distances far beyond deflate's 32 KiB window, so it compresses like text.
Some lines are Chinese, as in the tool's users' folders.
"""
import time

from seeded import Draws

KINDS = ("prose", "log", "c", "python", "csv")
POOL_BYTES = 4 * 1024 * 1024
BASE_TIME = 1709251200  # 2024-03-01 00:00:00 UTC: log and CSV dates start here

WORDS = """the a of to and in is it that for on with as was by at from this be are or have an not which
one all were but they their there been has more when will would can what about if some into other
than then them these so its only time could new two may first any like now my such make over our
even most after also made many before must through back years where much your way well down should
because each just those people how too little state good very make world still own see men work long
get here between both life being under never day same another know while last might us great old
year off come since against go came right used take three archive folder file record checksum report
server request response client buffer stream window table column value index batch queue worker
result summary contract invoice customer order payment shipment warehouse budget quarter review
meeting design draft version release schedule deadline project backup restore folder drive""".split()

CHINESE_SENTENCES = [
    "本季度的销售数据已经整理完毕，请各部门负责人在周五之前确认。",
    "会议纪要：项目进度正常，下周开始第二阶段的测试工作。",
    "请将合同扫描件和付款凭证一起归档，文件名按日期命名。",
    "服务器将于周六凌晨进行维护，届时系统暂停访问约两个小时。",
    "客户反馈新版本界面更清楚，但导出报表的速度还需要提高。",
    "所有备份文件都要保留校验值，以便日后核对数据是否完整。",
    "设计稿第三版已经上传到共享目录，请大家查看并提出意见。",
    "财务部提醒：报销单据须在月底前提交，逾期不予受理。",
]

LOG_LEVELS = ["INFO"] * 12 + ["DEBUG"] * 6 + ["WARN"] * 2 + ["ERROR"]
LOG_COMPONENTS = ["http", "db.pool", "auth", "scheduler", "cache", "worker", "archiver", "mailer", "api.v2"]
LOG_PATHS = ["/api/v1/users", "/api/v1/orders", "/api/v2/items", "/static/app.js", "/login", "/report/export",
             "/api/v1/files/upload", "/health", "/api/v1/search"]
LOG_MESSAGES = ["request completed", "cache miss for key", "retrying connection", "user logged in",
                "slow query detected", "file uploaded", "job finished", "token refreshed", "订单已创建",
                "文件归档完成", "connection reset by peer", "validation failed: field 'email'"]

SURNAMES = "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗"
GIVEN_NAMES = ["伟", "芳", "娜", "秀英", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "娟", "涛"]
CITIES = ["北京", "上海", "广州", "深圳", "杭州", "南京", "成都", "武汉", "西安", "苏州", "Tianjin", "Chongqing"]
CSV_NOTES = ["", "", "加急", "refund", "已付款", "n/a", "待审核"]

NAME_PARTS = ["buffer", "count", "entry", "index", "offset", "length", "state", "table", "node", "item",
              "header", "block", "total", "limit", "source", "target", "name", "path", "size", "flags"]
VERBS = ["read", "write", "update", "find", "check", "parse", "build", "merge", "split", "load", "store"]
C_TYPES = ["int", "size_t", "uint32_t", "long", "unsigned", "char *", "const char *", "struct node *"]


def _date(seconds):
    t = time.gmtime(seconds)
    return f"{t.tm_year:04d}-{t.tm_mon:02d}-{t.tm_mday:02d}"


def _clock(seconds):
    t = time.gmtime(seconds)
    return f"{_date(seconds)} {t.tm_hour:02d}:{t.tm_min:02d}:{t.tm_sec:02d}"


def _identifier(draws):
    name = f"{draws.pick(VERBS)}_{draws.pick(NAME_PARTS)}"
    return name + f"_{draws.integer(1, 99)}" if draws.chance(0.3) else name


def _phrase(draws):
    return " ".join(draws.pick(WORDS) for _ in range(draws.integer(3, 9)))


def prose_lines(draws):
    """One paragraph: English sentences wrapped at 72 columns, or a Chinese one; then a blank line."""
    if draws.chance(0.15):
        return [draws.pick(CHINESE_SENTENCES) + draws.pick(CHINESE_SENTENCES), ""]
    words = []
    for _ in range(draws.integer(3, 7)):
        sentence = [draws.pick(WORDS) for _ in range(draws.integer(6, 18))]
        sentence[0] = sentence[0].capitalize()
        if len(sentence) > 9 and draws.chance(0.5):
            sentence[draws.integer(3, len(sentence) - 3)] += ","
        sentence[-1] += "."
        words += sentence
    lines, line = [], ""
    for word in words:
        if line and len(line) + 1 + len(word) > 72:
            lines.append(line)
            line = word
        else:
            line = f"{line} {word}" if line else word
    return lines + [line, ""]


class LogClock:
    """Log lines move forward in time, a few seconds apart."""

    def __init__(self):
        self.seconds = BASE_TIME

    def log_lines(self, draws):
        self.seconds += draws.integer(0, 3)
        return [f"{_clock(self.seconds)}.{draws.integer(0, 999):03d} {draws.pick(LOG_LEVELS):5} "
                f"[{draws.pick(LOG_COMPONENTS)}-{draws.integer(1, 16)}] {draws.pick(LOG_MESSAGES)} "
                f"req={draws.integer(0, 2**40):010x} path={draws.pick(LOG_PATHS)} "
                f"status={draws.pick([200, 200, 200, 201, 204, 304, 404, 500])} dur={draws.integer(1, 4000)}ms "
                f"ip=10.{draws.integer(0, 255)}.{draws.integer(0, 255)}.{draws.integer(1, 254)}"]


def c_lines(draws):
    """One C function with a comment, a loop and a few statements."""
    name, kind = _identifier(draws), draws.pick(C_TYPES)
    a, b, total = draws.pick(NAME_PARTS), draws.pick(NAME_PARTS), draws.pick(NAME_PARTS)
    lines = [f"/* {name}: {draws.pick(VERBS)}s the {a} and returns the {total}. */",
             f"static {kind} {name}(struct {a} *{a}, size_t {b}_count)", "{",
             f"    {kind} {total} = 0;",
             f"    for (size_t i = 0; i < {b}_count; ++i) {{"]
    for _ in range(draws.integer(1, 5)):
        number = draws.integer(1, 4096)
        lines += [f"        /* {_phrase(draws)} */",
                  f"        if ({a}->{draws.pick(NAME_PARTS)}[i] > {number})",
                  f"            {total} += {_identifier(draws)}({a}, i) * {draws.integer(2, 9)};",
                  "        else",
                  f"            {total} -= {a}->{draws.pick(NAME_PARTS)}[i] & 0x{number:04x};"]
    lines += ["    }", f"    return {total};", "}", ""]
    return lines


def python_lines(draws):
    """One Python function with a docstring, a loop and a few statements."""
    name, a, b = _identifier(draws), draws.pick(NAME_PARTS), draws.pick(NAME_PARTS)
    lines = [f"def {name}({a}, {b}=None):",
             f'    """{draws.pick(VERBS).capitalize()} the {a} into a {b}."""',
             f"    {b} = {b} or {{}}",
             f"    for key, value in {a}.items():"]
    for _ in range(draws.integer(1, 4)):
        lines += [f"        # {_phrase(draws)}",
                  f"        if value > {draws.integer(1, 4096)}:",
                  f"            {b}[key] = {_identifier(draws)}(value, {draws.integer(2, 64)})",
                  f"        elif key.startswith(\"{draws.pick(NAME_PARTS)}\"):",
                  f"            {b}.setdefault(key, []).append(value)"]
    lines += [f"    return {b}", "", ""]
    return lines


class CsvRows:
    """Order rows with a header; the row number keeps counting across the pool."""

    def __init__(self):
        self.row = 0

    def csv_lines(self, draws):
        lines = ["id,日期,姓名,城市,金额,数量,备注,sku"] if self.row == 0 else []
        self.row += 1
        lines.append(f"{self.row},{_date(BASE_TIME + draws.integer(0, 365 * 86400))},"
                     f"{draws.pick(SURNAMES)}{draws.pick(GIVEN_NAMES)},{draws.pick(CITIES)},"
                     f"{draws.integer(0, 999999) / 100:.2f},{draws.integer(1, 500)},{draws.pick(CSV_NOTES)},"
                     f"SKU-{draws.integer(0, 99999):05d}")
        return lines


def make_pool(seed, kind, size=POOL_BYTES):
    """About `size` bytes of UTF-8 text of one kind, whole lines."""
    draws = Draws(seed, f"text pool {kind}")
    lines_of = {"prose": prose_lines, "log": LogClock().log_lines, "c": c_lines,
                "python": python_lines, "csv": CsvRows().csv_lines}[kind]
    parts, made = [], 0
    while made < size:
        text = "\n".join(lines_of(draws)).encode() + b"\n"
        parts.append(text)
        made += len(text)
    return b"".join(parts)


class TextPools:
    """The pools of every kind, made on first use, and cuts from them."""

    def __init__(self, seed):
        self.seed = seed
        self._pools = {}

    def take(self, draws, kind, size):
        """`size` bytes of `kind` text from a random line start, going round the pool if needed."""
        pool = self._pools.get(kind)
        if pool is None:
            pool = self._pools[kind] = make_pool(self.seed, kind)
        start = pool.find(b"\n", draws.integer(0, len(pool) - 1)) + 1
        parts, needed = [], size
        while needed > 0:
            part = pool[start:start + needed]
            parts.append(part)
            needed -= len(part)
            start = 0
        return b"".join(parts)
