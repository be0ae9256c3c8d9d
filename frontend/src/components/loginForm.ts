// The sign-in form's rules: which fields each tab checks, in which order, and
// which account operation it sends.
import { authLogin, authMemberLogin, authRegister, type AuthAnswer } from '../api/auth'

export type LoginMode = 'login' | 'member' | 'register'

export interface LoginFields {
  /** Owner account: phone or e-mail (login and member tabs). */
  account: string
  /** Member user name (member tab). */
  username: string
  password: string
  phone: string
  email: string
  confirm: string
  agreed: boolean
}

export function emptyLoginFields(): LoginFields {
  return { account: '', username: '', password: '', phone: '', email: '', confirm: '', agreed: false }
}

const blank = (value: string): boolean => value.trim() === ''

/** The first failed check of the tab's fields, or '' when the form may be sent. */
export function loginFormError(mode: LoginMode, f: LoginFields): string {
  switch (mode) {
    case 'register':
      if (!f.agreed) return '请先阅读并同意《用户服务协议》和《隐私政策》'
      if (blank(f.phone)) return '请输入手机号'
      if (blank(f.email)) return '请输入邮箱'
      if (Array.from(f.password).length < 6) return '密码长度不能少于6位'
      if (f.confirm !== f.password) return '两次密码不一致'
      return ''
    case 'member':
      if (blank(f.account)) return '请输入企业账号'
      if (blank(f.username)) return '请输入员工用户名'
      if (f.password === '') return '请输入密码'
      return ''
    case 'login':
      if (blank(f.account)) return '请输入手机号或邮箱'
      if (f.password === '') return '请输入密码'
      return ''
  }
}

/** Sends the tab's account operation; values go out as typed, untrimmed. */
export function sendLogin(mode: LoginMode, f: LoginFields): Promise<AuthAnswer> {
  switch (mode) {
    case 'register':
      return authRegister(f.phone, f.email, f.password)
    case 'member':
      return authMemberLogin(f.account, f.username, f.password)
    case 'login':
      return authLogin(f.account, f.password)
  }
}
