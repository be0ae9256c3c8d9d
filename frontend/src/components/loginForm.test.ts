// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'
import { authLogin, authMemberLogin, authRegister } from '../api/auth'
import { emptyLoginFields, loginFormError, sendLogin, type LoginFields, type LoginMode } from './loginForm'

vi.mock('../api/auth')

const filled: LoginFields = {
  account: ' 13800000000 ',
  username: ' clerk ',
  password: 'secret1',
  phone: '13800000000',
  email: 'a@b.cn',
  confirm: 'secret1',
  agreed: true,
}
const with_ = (changes: Partial<LoginFields>): LoginFields => ({ ...filled, ...changes })

describe('sign-in form checks, first failure wins', () => {
  it.each<[LoginMode, Partial<LoginFields>, string]>([
    // The agreement comes before everything else, even an empty form.
    ['register', { ...emptyLoginFields() }, '请先阅读并同意《用户服务协议》和《隐私政策》'],
    ['register', { phone: '  ', email: '' }, '请输入手机号'],
    ['register', { email: ' ', password: '1' }, '请输入邮箱'],
    ['register', { password: '12345', confirm: 'x' }, '密码长度不能少于6位'],
    ['register', { password: '密码六个字符', confirm: '密码六个字符' }, ''],
    ['register', { confirm: 'secret2' }, '两次密码不一致'],
    ['register', {}, ''],
    ['member', { account: ' ', username: '' }, '请输入企业账号'],
    ['member', { username: '  ', password: '' }, '请输入员工用户名'],
    ['member', { password: '' }, '请输入密码'],
    // A password of blanks is a password: only an empty one is refused.
    ['member', { password: '   ' }, ''],
    ['login', { account: '\t', password: '' }, '请输入手机号或邮箱'],
    ['login', { password: '' }, '请输入密码'],
    ['login', { agreed: false }, ''],
  ])('%s with %o → "%s"', (mode, changes, expected) => {
    expect(loginFormError(mode, with_(changes))).toBe(expected)
  })
})

describe('sign-in requests', () => {
  it('sends each tab to its operation with the values untrimmed', async () => {
    await sendLogin('login', filled)
    expect(authLogin).toHaveBeenCalledWith(' 13800000000 ', 'secret1')
    await sendLogin('member', filled)
    expect(authMemberLogin).toHaveBeenCalledWith(' 13800000000 ', ' clerk ', 'secret1')
    await sendLogin('register', filled)
    expect(authRegister).toHaveBeenCalledWith('13800000000', 'a@b.cn', 'secret1')
    expect(authLogin).toHaveBeenCalledTimes(1)
    expect(authMemberLogin).toHaveBeenCalledTimes(1)
  })
})
